/*
 * Builds a test icon whose colours give away each pixel's place, and compares pictures.
 * PaintIconPattern writes the colour table and the first frame into a record, while IconPattern
 * works out the same picture without reading the record, so both must keep using PatternIndex and
 * PatternColour. FindBlocks shrinks an enlarged picture back to one pixel a block, and
 * PictureDifference puts the first mismatch into words.
 */
#include "IconPattern.h"

#include "card/CCardConverter.h"
#include "card/CardLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace testsupport {

namespace {

// seed must not be negative, or the remainder could be negative too. With seed 0, pixel (5, 2)
// gets 5 + 6 = 11; a step right adds 1 and a step down adds 3, neither a multiple of 16.
int PatternIndex(int seed, int x, int y) {
    return (x + 3 * y + seed) % 16;
}

// A 15-bit colour: red rises with n, green falls, blue moves with the seed.
std::uint16_t PatternColour(int seed, int n) {
    // For n from 0 to 15 red runs from 1 to 31 and green from 31 to 1, so both fit their five
    // bits. Seed 1 and n 2 give red 5, green 27 and blue 17, which pack to 0x4765.
    const unsigned red = static_cast<unsigned>(2 * n + 1);
    const unsigned green = static_cast<unsigned>(31 - 2 * n);
    const unsigned blue = static_cast<unsigned>((5 * n + 7 * seed) % 32);
    return static_cast<std::uint16_t>(red | (green << 5) | (blue << 10));
}

} // namespace

void PaintIconPattern(CMemRecord& rec, int seed) {
    using namespace cardlayout;
    for (int n = 0; n < 16; ++n) {
        const std::uint16_t c = PatternColour(seed, n);
        const auto at = static_cast<std::size_t>(2 * n);
        // Low byte first: 0x4765 is stored as 0x65, 0x47.
        rec.m_clut[at] = static_cast<std::uint8_t>(c & 0xFF);
        rec.m_clut[at + 1] = static_cast<std::uint8_t>(c >> 8);
        rec.m_block[kClutOffset + at] = rec.m_clut[at];
        rec.m_block[kClutOffset + at + 1] = rec.m_clut[at + 1];
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; x += 2) {
            const auto lo = static_cast<unsigned>(PatternIndex(seed, x, y));
            const auto hi = static_cast<unsigned>(PatternIndex(seed, x + 1, y));
            // Eight bytes a row, two pixels a byte, the left one in the low four bits: pixel (5,
            // 2) is the high half of byte 18.
            rec.m_block[IconFrameOffset(0) + static_cast<std::size_t>(8 * y + x / 2)] =
                static_cast<std::uint8_t>(lo | (hi << 4));
        }
    }
}

COLORREF IconPatternColor(int seed, int x, int y) {
    const std::uint16_t c = PatternColour(seed, PatternIndex(seed, x, y));
    return CCardConverter().ColorToRgb(static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c & 0xFF));
}

} // namespace testsupport

namespace testsupport {

Picture IconPattern(int seed) {
    Picture icon(16, std::vector<COLORREF>(16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            icon[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                IconPatternColor(seed, x, y);
        }
    }
    return icon;
}

Blocks FindBlocks(const Picture& picture) {
    Blocks blocks;
    for (const auto& row : picture) {
        // Only the last kept row is compared, so rows A A B A give A B A with heights 2, 1, 1.
        if (!blocks.pixels.empty() && blocks.pixels.back() == row) {
            ++blocks.heights.back();
        } else {
            blocks.pixels.push_back(row);
            blocks.heights.push_back(1);
        }
    }
    if (blocks.pixels.empty()) {
        return blocks;
    }
    // Columns, over the rows already taken once.
    const std::size_t width = blocks.pixels.front().size();
    Picture columns;
    for (std::size_t x = 0; x < width; ++x) {
        std::vector<COLORREF> column;
        for (const auto& row : blocks.pixels) {
            // Every row must be as wide as the first.
            column.push_back(row[x]);
        }
        if (!columns.empty() && columns.back() == column) {
            ++blocks.widths.back();
        } else {
            columns.push_back(std::move(column));
            blocks.widths.push_back(1);
        }
    }
    for (std::size_t y = 0; y < blocks.pixels.size(); ++y) {
        blocks.pixels[y].resize(columns.size());
        for (std::size_t x = 0; x < columns.size(); ++x) {
            blocks.pixels[y][x] = columns[x][y];
        }
    }
    return blocks;
}

std::string PictureDifference(const Picture& actual, const Picture& expected) {
    const auto size = [](const Picture& p) {
        return std::to_string(p.empty() ? 0 : p.front().size()) + " x " + std::to_string(p.size());
    };
    // Only the first rows' widths are compared, so both pictures must be rectangular.
    if (actual.size() != expected.size() ||
        (!actual.empty() && actual.front().size() != expected.front().size())) {
        return "the picture is " + size(actual) + ", expected " + size(expected);
    }
    for (std::size_t y = 0; y < actual.size(); ++y) {
        for (std::size_t x = 0; x < actual[y].size(); ++x) {
            if (actual[y][x] != expected[y][x]) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%zu, %zu) is 0x%06X, expected 0x%06X", x,
                              y, static_cast<unsigned>(actual[y][x]),
                              static_cast<unsigned>(expected[y][x]));
                return text;
            }
        }
    }
    return {};
}

} // namespace testsupport
