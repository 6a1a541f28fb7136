#pragma once

#include "card/CardLayout.h"
#include "platform/CBitmap.h"
#include "platform/Color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// A colour table made ready for decoding icon frames: the colours of the two pixels of every
// byte value, so that a frame decodes a byte at a time. Worth making once for all the frames
// that share the table.
class IconPalette {
public:
    explicit IconPalette(std::span<const std::uint8_t, cardlayout::kClutSize> clut);

    // The colour of every pixel of an icon frame, row by row, top row first.
    void Decode(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
                std::span<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors) const;

private:
    std::array<std::array<COLORREF, 2>, 256> m_pairs; // left pixel, right pixel
};

// Turns the console's data of a save into what the window shows: colour-table entries into
// screen colours, Shift-JIS titles into ASCII and into UTF-8 text, icon frames into 16 x 16
// images.
// It holds no state; callers make one on the stack for a task.
class CCardConverter {
public:
    virtual ~CCardConverter() = default;

    // A 15-bit colour-table entry, given as its high and its low byte.
    COLORREF ColorToRgb(std::uint8_t hi, std::uint8_t lo) const;

    // One two-byte Shift-JIS code, given as its second and its first byte.
    std::uint8_t SjisToAscii(std::uint8_t second, std::uint8_t first) const;

    // A run of two-byte codes (first byte first) up to the first that converts to zero, each
    // converted as above into out, for as many as out holds. Returns the number converted.
    std::size_t SjisToAscii(std::span<const std::uint8_t> codes, std::span<char> out) const;

    // Shift-JIS text (Microsoft's code page 932) as UTF-8, for showing a title as the console
    // shows it. The text ends at the first zero byte. Full-width ASCII forms and the
    // ideographic space read as their ASCII forms, so a title typed in full-width letters shows
    // as plain text. A byte the code page rejects, and a control character, becomes U+FFFD.
    std::string SjisToUtf8(std::span<const std::uint8_t> bytes) const;

    // The colour of every pixel of an icon frame, row by row, top row first.
    void DecodeIconPixels(
        std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
        std::span<const std::uint8_t, cardlayout::kClutSize> clut,
        std::span<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors) const;

    std::unique_ptr<CBitmap>
    MakeIcon(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
             std::span<const std::uint8_t, cardlayout::kClutSize> clut) const;
    std::unique_ptr<CBitmap>
    MakeIcon(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
             const IconPalette& palette) const;
};
