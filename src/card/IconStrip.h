#pragma once

#include "card/CMemRecord.h"
#include "platform/CBitmap.h"

#include <cstdint>
#include <vector>

// A save's icon as one picture: its icon frames side by side, first frame on the left, for
// writing out as an image file.
namespace iconstrip {

// Largest enlargement offered: a 3-frame icon then makes a 1536 x 512 picture.
inline constexpr int kMaxScale = 32;

// The frames the save's icon shows, from the display flag of its first block (0x11, 0x12,
// 0x13 for 1, 2, 3 frames). Any other flag counts as 1: the first frame is the one every
// save has, while the bytes behind it may already be save data.
int FrameCount(const CMemRecord& rec);

// The frames, decoded from the first block and its colour table as a load decodes the icons,
// each 16 x 16 pixel repeated nScale times across and down, never blended.
// 1 <= nScale <= kMaxScale.
CBitmap Make(const CMemRecord& rec, int nScale);

// Which pixels of Make's picture the console draws, one byte per pixel in the same order: 0
// where the pixel's colour-table entry is 0x0000, which the console leaves transparent, 255
// elsewhere. The picture stays opaque RGB, as the window draws it; this goes beside it into a
// written image's alpha.
std::vector<std::uint8_t> Alpha(const CMemRecord& rec, int nScale);

} // namespace iconstrip
