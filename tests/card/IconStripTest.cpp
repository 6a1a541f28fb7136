// A save's icon frames as one picture, side by side, each pixel repeated, never blended.
#include "card/IconStrip.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "IconPattern.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;
using cardlayout::IconFrameOffset;
using cardlayout::kIconFlagOffset;

// Works on an unscaled strip only, where frame 2 covers columns 32 to 47.
Picture FramePicture(const CBitmap& strip, int frame) {
    Picture p(16, std::vector<COLORREF>(16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                strip.GetPixel(16 * frame + x, y);
        }
    }
    return p;
}

Picture WholePicture(const CBitmap& b) {
    Picture p(static_cast<std::size_t>(b.Height()),
              std::vector<COLORREF>(static_cast<std::size_t>(b.Width())));
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = b.GetPixel(x, y);
        }
    }
    return p;
}

TEST(IconStrip, TheFrameCountIsTheOneTheDisplayFlagNames) {
    // Only 0x11, 0x12 and 0x13 name a count; every other flag here falls back to one frame. 0x23
    // shows that a low digit of 3 is not enough without the 1 in front.
    const std::pair<std::uint8_t, int> cases[] = {{0x11, 1}, {0x12, 2}, {0x13, 3}, {0x10, 1},
                                                  {0x14, 1}, {0x00, 1}, {0x23, 1}, {0xFF, 1}};
    for (const auto& [flag, frames] : cases) {
        CMemRecord rec;
        rec.m_block[kIconFlagOffset] = flag;
        EXPECT_EQ(iconstrip::FrameCount(rec), frames) << "flag " << int{flag};
    }
}

TEST(IconStrip, EveryFrameIsTheDecodedIconInItsPlace) {
    CMemRecord rec;
    rec.m_frame = MakeFrame(NumberedSave(1));
    PaintIconPattern(rec, 3);
    // Frames 2 and 3 hold other pictures in the same colours.
    for (std::size_t i = 0; i < cardlayout::kIconFrameSize; ++i) {
        // The cast keeps the low byte, so both series wrap: 7 * 37 + 1 = 260 is stored as 4, and
        // 0xFF - 3 * 86 as 0xFD.
        rec.m_block[IconFrameOffset(1) + i] = static_cast<std::uint8_t>(7 * i + 1);
        rec.m_block[IconFrameOffset(2) + i] = static_cast<std::uint8_t>(0xFF - 3 * i);
    }
    rec.m_block[kIconFlagOffset] = 0x13;
    // Decode has to follow the writes above, since it makes the m_pIcon2 and m_pIcon3 that the
    // strip is compared with.
    ASSERT_EQ(rec.Decode(0), 1);

    const CBitmap strip = iconstrip::Make(rec, 1);
    ASSERT_EQ(strip.Width(), 48);
    ASSERT_EQ(strip.Height(), 16);
    EXPECT_EQ(PictureDifference(FramePicture(strip, 0), IconPattern(3)), "");
    EXPECT_EQ(PictureDifference(FramePicture(strip, 1), WholePicture(*rec.m_pIcon2)), "");
    EXPECT_EQ(PictureDifference(FramePicture(strip, 2), WholePicture(*rec.m_pIcon3)), "");
    // Without this difference, a strip with its last two frames swapped could pass the checks
    // above.
    EXPECT_NE(FramePicture(strip, 1), FramePicture(strip, 2));

    // The flag is read when the strip is made, so no second Decode is needed for the width to drop
    // to 2 * 16.
    rec.m_block[kIconFlagOffset] = 0x12;
    EXPECT_EQ(iconstrip::Make(rec, 1).Width(), 32);
}

TEST(IconStrip, AScaledStripRepeatsEveryPixelWithoutBlending) {
    CMemRecord rec;
    // The record is never decoded here: the strip needs only its bytes and colour table.
    PaintIconPattern(rec, 9);
    rec.m_block[kIconFlagOffset] = 0x11;
    for (const int scale : {2, 3, iconstrip::kMaxScale}) {
        SCOPED_TRACE(scale);
        const CBitmap strip = iconstrip::Make(rec, scale);
        ASSERT_EQ(strip.Width(), 16 * scale);
        ASSERT_EQ(strip.Height(), 16 * scale);
        // At scale 3 the 48-pixel strip must fall into 16 columns and 16 rows of 3 pixels each. A
        // blended edge would bring in colours or widths that do not fit.
        const Blocks blocks = FindBlocks(WholePicture(strip));
        EXPECT_EQ(PictureDifference(blocks.pixels, IconPattern(9)), "");
        EXPECT_EQ(blocks.widths, std::vector<int>(16, scale));
        EXPECT_EQ(blocks.heights, std::vector<int>(16, scale));
    }
}

} // namespace
