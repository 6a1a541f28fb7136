/*
 * Turns a record's icon frames into a left-to-right strip of pixels and a matching mask. Make and
 * Alpha both size their output by FrameCount and walk frames, rows and columns alike, finding the
 * source pixel by integer division. The size, the order and that mapping must stay the same in
 * both, or the mask no longer lines up with the picture.
 */
#include "card/IconStrip.h"

#include "card/CCardConverter.h"

#include <array>
#include <cassert>
#include <span>

namespace iconstrip {

using namespace cardlayout;

int FrameCount(const CMemRecord& rec) {
    const std::uint8_t flag = rec.m_block[kIconFlagOffset];
    const int n = flag & 0x0F;
    // The high nibble must be 1 and the low nibble within range: 0x12 gives 2, while 0x10, 0x14
    // and 0x22 all give 1.
    return (flag & 0xF0) == 0x10 && n >= 1 && n <= static_cast<int>(kIconFrameCount) ? n : 1;
}

CBitmap Make(const CMemRecord& rec, int nScale) {
    assert(nScale >= 1 && nScale <= kMaxScale);
    constexpr int side = static_cast<int>(kIconSide);
    const int nFrames = FrameCount(rec);
    CBitmap strip(side * nFrames * nScale, side * nScale);
    const CCardConverter conv;
    const std::span<const std::uint8_t> block(rec.m_block);
    for (int f = 0; f < nFrames; ++f) {
        std::array<COLORREF, kIconSide * kIconSide> colors{};
        conv.DecodeIconPixels(
            block.subspan(IconFrameOffset(static_cast<std::size_t>(f))).first<kIconFrameSize>(),
            rec.m_clut, colors);
        for (int y = 0; y < side * nScale; ++y) {
            for (int x = 0; x < side * nScale; ++x) {
                // Division repeats each source pixel nScale times: at scale 2, x = 5 and y = 3
                // give 16 * 1 + 2 = 18.
                const auto i = static_cast<std::size_t>(side * (y / nScale) + x / nScale);
                strip.SetPixel(side * nScale * f + x, y, colors[i]);
            }
        }
    }
    return strip;
}

std::vector<std::uint8_t> Alpha(const CMemRecord& rec, int nScale) {
    assert(nScale >= 1 && nScale <= kMaxScale);
    constexpr int side = static_cast<int>(kIconSide);
    const int nFrames = FrameCount(rec);
    const int width = side * nFrames * nScale;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(side * nScale));
    for (int f = 0; f < nFrames; ++f) {
        const std::size_t frame = IconFrameOffset(static_cast<std::size_t>(f));
        for (int y = 0; y < side * nScale; ++y) {
            for (int x = 0; x < side * nScale; ++x) {
                // Two pixels a byte, the left one in the low nibble, as the colours decode.
                const auto i = static_cast<std::size_t>(side * (y / nScale) + x / nScale);
                const std::uint8_t pair = rec.m_block[frame + i / 2];
                const std::size_t entry = i % 2 == 0 ? pair & 0x0Fu : pair >> 4u;
                // An entry is two bytes and both must be zero, so entry 5 tests bytes 10 and 11.
                const bool bClear = rec.m_clut[2 * entry] == 0 && rec.m_clut[2 * entry + 1] == 0;
                alpha[static_cast<std::size_t>(width * y + side * nScale * f + x)] =
                    bClear ? 0 : 0xFF;
            }
        }
    }
    return alpha;
}

} // namespace iconstrip
