// A save draws its first icon frame, enlarged, through whatever drawing context it is given.
#include "card/CMemRecord.h"

#include "IconPattern.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using testsupport::IconPatternColor;
using testsupport::PaintIconPattern;

// One call on the drawing context.
struct Op {
    enum Kind { Pixel, Stretch, Erase } kind;
    CRect dest;
    // Stays zero for pixels and erasures, as color does for stretches, so the memberwise
    // comparison never meets a leftover value.
    CRect src{};
    COLORREF color = 0;
    bool operator==(const Op&) const = default;
};

// GoogleTest prints the operations with this when the two lists differ.
std::ostream& operator<<(std::ostream& out, const Op& op) {
    const auto rect = [&out](const CRect& r) {
        out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    };
    out << (op.kind == Op::Pixel ? "pixel " : op.kind == Op::Stretch ? "stretch " : "erase ");
    rect(op.dest);
    if (op.kind == Op::Pixel) {
        out << " colour " << std::hex << op.color << std::dec;
    } else if (op.kind == Op::Stretch) {
        out << " from ";
        rect(op.src);
    }
    return out;
}

// Draws nothing and keeps the calls in the order they came, so comparing ops checks their sequence
// as well as their arguments.
class RecordingContext : public IDrawContext {
public:
    std::vector<Op> ops;
    void SetPixelV(int x, int y, COLORREF color) override {
        // Right and bottom lie one past the pixel, making it a 1 x 1 rectangle.
        ops.push_back({Op::Pixel, CRect{x, y, x + 1, y + 1}, {}, color});
    }
    void StretchBlt(const CRect& dest, const CRect& src) override {
        ops.push_back({Op::Stretch, dest, src});
    }
    void EraseRect(const CRect& rect) override { ops.push_back({Op::Erase, rect}); }
};

TEST(DrawIcon, PlotsTheFirstFrameRowByRowAtTheCornerThenStretchesItOverTheRectangle) {
    CMemRecord rec;
    PaintIconPattern(rec, 5);
    // The colours come from m_clut alone, and no icon bitmap is needed.
    for (std::size_t i = 0; i < cardlayout::kClutSize; ++i) {
        rec.m_block[cardlayout::kClutOffset + i] = 0xFF;
    }
    ASSERT_EQ(rec.m_pIcon1, nullptr);

    RecordingContext dc;
    // Neither square nor a multiple of 16, so swapped sides or a fixed scale would show.
    const CRect frame{40, 7, 71, 33}; // 31 x 26
    EXPECT_TRUE(rec.DrawIcon(&dc, frame));

    std::vector<Op> expected;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            expected.push_back(
                {Op::Pixel, CRect{40 + x, 7 + y, 41 + x, 8 + y}, {}, IconPatternColor(5, x, y)});
        }
    }
    // The source is the 16 x 16 picture just plotted at the corner, 40 + 16 = 56 and 7 + 16 = 23,
    // so the stretch has to come after the last pixel. An erase anywhere would make the lists
    // differ.
    expected.push_back({Op::Stretch, frame, CRect{40, 7, 56, 23}});
    EXPECT_EQ(dc.ops, expected);
}

} // namespace
