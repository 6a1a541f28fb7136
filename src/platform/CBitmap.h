#pragma once

#include "platform/Color.h"

#include <cstddef>
#include <span>
#include <vector>

// An opaque RGB image held in memory: what a save's icon becomes once decoded. Hosts turn it
// into whatever their toolkit draws (the Qt host makes a QImage of it).
class CBitmap {
public:
    CBitmap(int width, int height);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    COLORREF GetPixel(int x, int y) const { return m_pixels[Index(x, y)]; }
    void SetPixel(int x, int y, COLORREF color) { m_pixels[Index(x, y)] = color; }

    // Row-major, top row first.
    const std::vector<COLORREF>& Pixels() const { return m_pixels; }
    // The same storage to write into, for decoders that fill a whole image at once.
    std::span<COLORREF> MutablePixels() { return m_pixels; }

    bool operator==(const CBitmap&) const = default;

private:
    std::size_t Index(int x, int y) const;

    int m_nWidth;
    int m_nHeight;
    std::vector<COLORREF> m_pixels;
};
