#pragma once

#include "platform/Color.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// An opaque RGB image held in memory: what a save's icon becomes once decoded. Hosts turn it
// into whatever their toolkit draws (the Qt host makes a QImage of it). A bitmap no larger than
// an icon holds its pixels in itself, so that making one takes a single allocation.
class CBitmap {
public:
    // All pixels black.
    CBitmap(int width, int height);

    // For a decoder that writes every pixel through MutablePixels straight after: the pixels
    // are left as they happen to be until then.
    struct Unfilled {};
    CBitmap(int width, int height, Unfilled);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    COLORREF GetPixel(int x, int y) const { return Pixels()[Index(x, y)]; }
    void SetPixel(int x, int y, COLORREF color) { MutablePixels()[Index(x, y)] = color; }

    // Row-major, top row first.
    std::span<const COLORREF> Pixels() const {
        return m_large.empty() ? std::span<const COLORREF>(m_small).first(Count())
                               : std::span<const COLORREF>(m_large);
    }
    // The same storage to write into, for decoders that fill a whole image at once.
    std::span<COLORREF> MutablePixels() {
        return m_large.empty() ? std::span<COLORREF>(m_small).first(Count())
                               : std::span<COLORREF>(m_large);
    }

    bool operator==(const CBitmap& other) const;

private:
    static constexpr std::size_t kSmallPixels = 16 * 16;

    std::size_t Count() const {
        return static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    }
    std::size_t Index(int x, int y) const;

    int m_nWidth;
    int m_nHeight;
    std::vector<COLORREF> m_large;              // the pixels of a bitmap larger than an icon
    std::array<COLORREF, kSmallPixels> m_small; // the pixels of one no larger
};
