#include "card/CCardConverter.h"

#include <array>

namespace {

// Each 5-bit component is scaled by this constant and truncated. It is a hair below 255/31, so
// full intensity (31) comes out as 254; cards have always looked that way here.
constexpr double kComponentScale = 8.225806451612902;

std::uint8_t ScaleComponent(unsigned c) {
    return static_cast<std::uint8_t>(static_cast<double>(c) * kComponentScale);
}

// Punctuation of the 0x81 row, indexed by the second byte 0x00..0x84. Codes this program has
// no ASCII form for become a space.
constexpr std::array<std::uint8_t, 0x85> MakePunctuation() {
    std::array<std::uint8_t, 0x85> t{};
    for (auto& c : t) {
        c = 0x20;
    }
    t[0x41] = ',';
    t[0x43] = ',';
    t[0x44] = '.';
    t[0x45] = ' ';
    t[0x46] = ':';
    t[0x47] = ';';
    t[0x48] = '?';
    t[0x49] = '!';
    t[0x60] = '~';
    t[0x62] = '|';
    t[0x66] = ',';
    t[0x68] = '"';
    t[0x69] = '(';
    t[0x70] = '}';
    t[0x81] = '=';
    t[0x83] = '<';
    t[0x84] = '>';
    return t;
}
constexpr auto kPunctuation = MakePunctuation();

} // namespace

COLORREF CCardConverter::ColorToRgb(std::uint8_t hi, std::uint8_t lo) const {
    const unsigned v = (unsigned{hi} << 8) | unsigned{lo};
    const unsigned red = v & 0x1Fu;
    const unsigned green = (v >> 5) & 0x1Fu;
    const unsigned blue = (v >> 10) & 0x1Fu; // bit 15 is the console's transparency flag: ignored
    return RGB(ScaleComponent(red), ScaleComponent(green), ScaleComponent(blue));
}

std::uint8_t CCardConverter::SjisToAscii(std::uint8_t second, std::uint8_t first) const {
    if (first == 0x82) {
        if (second >= 0x4F && second <= 0x59) {
            return static_cast<std::uint8_t>(second - 0x1F); // full-width digits
        }
        if (second >= 0x60 && second <= 0x7A) {
            return static_cast<std::uint8_t>(second - 0x1F); // full-width capitals
        }
        if (second >= 0x81 && second <= 0x9B) {
            return static_cast<std::uint8_t>(second - 0x20); // full-width small letters
        }
        return second;
    }
    if (first == 0x81) {
        return second < kPunctuation.size() ? kPunctuation[second] : std::uint8_t{0x20};
    }
    return second;
}

void CCardConverter::DecodeIconPixels(
    std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
    std::span<const std::uint8_t, cardlayout::kClutSize> clut,
    std::span<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors) const {
    std::array<COLORREF, cardlayout::kClutEntries> palette{};
    for (std::size_t n = 0; n < palette.size(); ++n) {
        palette[n] = ColorToRgb(clut[2 * n + 1], clut[2 * n]);
    }
    // Two pixels per byte; the low nibble is the left one.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        colors[2 * i] = palette[pixels[i] & 0x0Fu];
        colors[2 * i + 1] = palette[pixels[i] >> 4];
    }
}

std::unique_ptr<CBitmap>
CCardConverter::MakeIcon(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
                         std::span<const std::uint8_t, cardlayout::kClutSize> clut) const {
    constexpr int side = static_cast<int>(cardlayout::kIconSide);
    std::array<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors{};
    DecodeIconPixels(pixels, clut, colors);
    auto icon = std::make_unique<CBitmap>(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            icon->SetPixel(x, y, colors[static_cast<std::size_t>(side * y + x)]);
        }
    }
    return icon;
}
