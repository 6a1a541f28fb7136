#pragma once

#include "card/CMemRecord.h"
#include "platform/Color.h"

#include <string>
#include <vector>

namespace testsupport {

// A picture as rows of colours, top row first.
using Picture = std::vector<std::vector<COLORREF>>;

// Gives a record a first icon frame in which each pixel's colour tells where it sits: pixel
// (x, y) takes colour-table index (x + 3 y + seed) mod 16, and the 16 colours all differ and
// differ again for another seed. Swapped neighbours, swapped rows and columns, or another
// save's icon all show, and no two neighbouring pixels share a colour. The colour table goes
// into m_clut and into the block, as a load puts it; the icon bitmaps are left alone.
void PaintIconPattern(CMemRecord& rec, int seed);

// The screen colour of pixel (x, y), 0 <= x, y < 16, of that icon.
COLORREF IconPatternColor(int seed, int x, int y);

// The whole 16 x 16 icon.
Picture IconPattern(int seed);

// What an enlarged picture comes back to when each run of equal neighbouring rows, and then of
// equal neighbouring columns, is taken once: the original when every one of its pixels became
// a solid block of its own colour. A smoothed enlargement leaves blended colours in between.
struct Blocks {
    Picture pixels;
    std::vector<int> widths;  // how many columns each column of blocks spans
    std::vector<int> heights; // how many rows each row of blocks spans
};
Blocks FindBlocks(const Picture& picture);

// Where two pictures first differ, in words ("pixel (3, 0) is 0x102030, expected 0x405060");
// empty when they are the same. Reads better in a failure than two pictures in full.
std::string PictureDifference(const Picture& actual, const Picture& expected);

} // namespace testsupport
