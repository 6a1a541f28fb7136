#include "card/CCardConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct ColorCase {
    std::uint8_t hi, lo;
    COLORREF expected;
};

TEST(CardConverter, ColorToRgbScalesEachComponentAndIgnoresBit15) {
    const ColorCase cases[] = {
        {0x7F, 0xFF, RGB(254, 254, 254)}, // 31 becomes 254, not 255
        {0xFF, 0xFF, RGB(254, 254, 254)}, // bit 15 ignored
        {0x00, 0x1F, RGB(254, 0, 0)},     {0x03, 0xE0, RGB(0, 254, 0)},
        {0x7C, 0x00, RGB(0, 0, 254)},     {0x00, 0x00, 0},
        {0x00, 0x01, RGB(8, 0, 0)},       {0x00, 0x05, RGB(41, 0, 0)},
        {0x00, 0x10, RGB(131, 0, 0)},
    };
    CCardConverter conv;
    for (const auto& c : cases) {
        EXPECT_EQ(conv.ColorToRgb(c.hi, c.lo), c.expected)
            << std::hex << int{c.hi} << " " << int{c.lo};
    }
}

TEST(CardConverter, ColorComponentTableMatchesIntegerScaleExceptAtFullIntensity) {
    CCardConverter conv;
    for (unsigned c = 0; c < 31; ++c) {
        EXPECT_EQ(GetRValue(conv.ColorToRgb(0, static_cast<std::uint8_t>(c))), c * 255 / 31) << c;
    }
}

struct SjisCase {
    std::uint8_t first, second, expected;
};

TEST(CardConverter, SjisToAsciiRangesAndPunctuation) {
    const SjisCase cases[] = {
        // Full-width row 0x82: each range bound, and the bytes just outside.
        {0x82, 0x4E, 0x4E},
        {0x82, 0x4F, '0'},
        {0x82, 0x50, '1'},
        {0x82, 0x58, '9'},
        {0x82, 0x59, ':'},
        {0x82, 0x5A, 0x5A},
        {0x82, 0x5F, 0x5F},
        {0x82, 0x60, 'A'},
        {0x82, 0x79, 'Z'},
        {0x82, 0x7A, '['},
        {0x82, 0x7B, 0x7B},
        {0x82, 0x80, 0x80},
        {0x82, 0x81, 'a'},
        {0x82, 0x9A, 'z'},
        {0x82, 0x9B, '{'},
        {0x82, 0x9C, 0x9C},
        // Punctuation row 0x81: listed entries, unlisted neighbours, and past the table.
        {0x81, 0x40, ' '},
        {0x81, 0x41, ','},
        {0x81, 0x42, ' '},
        {0x81, 0x43, ','},
        {0x81, 0x44, '.'},
        {0x81, 0x46, ':'},
        {0x81, 0x47, ';'},
        {0x81, 0x48, '?'},
        {0x81, 0x49, '!'},
        {0x81, 0x60, '~'},
        {0x81, 0x62, '|'},
        {0x81, 0x66, ','},
        {0x81, 0x68, '"'},
        {0x81, 0x69, '('},
        {0x81, 0x6A, ' '},
        {0x81, 0x6F, ' '},
        {0x81, 0x70, '}'},
        {0x81, 0x81, '='},
        {0x81, 0x83, '<'},
        {0x81, 0x84, '>'},
        {0x81, 0x00, ' '},
        {0x81, 0x85, ' '},
        {0x81, 0xFF, ' '},
        // Any other first byte passes the second byte through.
        {0x20, 0x41, 'A'},
        {0x83, 0x41, 'A'},
        {0x00, 0x00, 0x00},
        {0x88, 0x9F, 0x9F},
    };
    CCardConverter conv;
    for (const auto& c : cases) {
        EXPECT_EQ(conv.SjisToAscii(c.second, c.first), c.expected)
            << std::hex << int{c.first} << " " << int{c.second};
    }
}

struct TextCase {
    std::vector<std::uint8_t> bytes;
    std::string expected; // UTF-8
};

TEST(CardConverter, SjisToUtf8DecodesCodePage932AndReadsFullWidthAsAscii) {
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD
    const TextCase cases[] = {
        {{}, ""},
        // Full-width letters, digits and the ideographic space read as ASCII.
        {{0x82, 0x60, 0x82, 0x9A, 0x81, 0x40, 0x82, 0x4F, 0x82, 0x58}, "Az 09"},
        // Full-width punctuation too, where the ASCII title made spaces of it.
        {{0x81, 0x5E, 0x81, 0x6D, 0x81, 0x6E, 0x81, 0x7C, 0x81, 0x93, 0x81, 0x60, 0x81, 0x5F},
         "/[]-%~\\"},
        // Single-byte characters mixed in; 5C and 7E are the ASCII ones, not yen and overline.
        {{0x44, 0x69, 0x82, 0x87, 0x20, 0x31, 0x5C, 0x7E}, "Dig 1\\~"},
        // Kana and kanji, and characters that have no ASCII form, stay as they are; half-width
        // katakana stay half-width.
        {{0x83, 0x68, 0x83, 0x89, 0x8F, 0xE9, 0x81, 0x5B, 0x81, 0x66, 0xB1, 0xDF}, "ドラ城ー’ｱﾟ"},
        // Rows only Microsoft's code page has: NEC special characters and IBM kanji.
        {{0x87, 0x40, 0xED, 0xA0}, "①恝"},
        // The text ends at the first zero byte, even between two codes.
        {{0x82, 0x60, 0x00, 0x82, 0x61}, "A"},
        {{0x00, 0x82, 0x61}, ""},
        // Bytes the code page rejects each become one U+FFFD, and decoding goes on after them.
        {{0x80, 0x41, 0xA0, 0xFD, 0xFE, 0xFF, 0x42}, bad + "A" + bad + bad + bad + bad + "B"},
        {{0x81, 0x20, 0x41}, bad + " A"},      // a lead byte whose trail byte cannot follow it
        {{0x41, 0x82}, "A" + bad},             // a lead byte cut off by the end
        {{0x41, 0x82, 0x00, 0x60}, "A" + bad}, // ... or by the zero byte
        // Control characters would break a list line or a terminal.
        {{0x41, 0x0A, 0x1B, 0x7F, 0x42}, "A" + bad + bad + bad + "B"},
    };
    CCardConverter conv;
    for (const auto& c : cases) {
        EXPECT_EQ(conv.SjisToUtf8(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
    }
}

TEST(CardConverter, MakeIconPutsTheLowNibbleOnTheLeft) {
    std::array<std::uint8_t, 128> pixels{};
    pixels.fill(0x10);
    pixels[8] = 0x32; // row 1: pixel 0 entry 2, pixel 1 entry 3
    std::array<std::uint8_t, 32> clut{};
    clut[0] = 0x1F;                 // entry 0: red
    clut[3] = 0x7C;                 // entry 1: blue
    clut[4] = 0xE0, clut[5] = 0x03; // entry 2: green
    clut[6] = 0xFF, clut[7] = 0x7F; // entry 3: white

    const auto icon = CCardConverter().MakeIcon(pixels, clut);
    ASSERT_EQ(icon->Width(), 16);
    ASSERT_EQ(icon->Height(), 16);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(icon->GetPixel(x, 0), x % 2 == 0 ? RGB(254, 0, 0) : RGB(0, 0, 254)) << x;
    }
    EXPECT_EQ(icon->GetPixel(0, 1), RGB(0, 254, 0));
    EXPECT_EQ(icon->GetPixel(1, 1), RGB(254, 254, 254));
    EXPECT_EQ(icon->GetPixel(2, 1), RGB(254, 0, 0));
    EXPECT_EQ(icon->GetPixel(15, 15), RGB(0, 0, 254));
}

} // namespace
