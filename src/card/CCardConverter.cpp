#include "card/CCardConverter.h"

#include "card/ByteAccess.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Each 5-bit component is scaled by this constant and truncated. It is a hair below 255/31, so
// full intensity (31) comes out as 254; cards have always looked that way here.
constexpr double kComponentScale = 8.225806451612902;

constexpr std::uint8_t ScaleComponent(unsigned c) {
    return static_cast<std::uint8_t>(static_cast<double>(c) * kComponentScale);
}

// Every 5-bit component scaled once, so that turning a colour into RGB is three look-ups.
constexpr std::array<std::uint8_t, 32> MakeComponentTable() {
    std::array<std::uint8_t, 32> t{};
    for (unsigned c = 0; c < t.size(); ++c) {
        t[c] = ScaleComponent(c);
    }
    return t;
}
constexpr auto kComponent = MakeComponentTable();
static_assert(kComponent[0] == 0 && kComponent[1] == 8 && kComponent[16] == 131 &&
              kComponent[31] == 254);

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

constexpr char32_t kReplacement = 0xFFFD;

// One conversion from code page 932 to UTF-32, closed when it goes.
class Cp932Decoder {
public:
    Cp932Decoder() : m_cd(iconv_open("UTF-32LE", "CP932")) {}
    ~Cp932Decoder() {
        if (IsOpen()) {
            iconv_close(m_cd);
        }
    }
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Every character of text; a byte the code page rejects, or a character cut off at the
    // end, is one U+FFFD, and decoding goes on with the byte after it.
    std::vector<char32_t> Decode(std::string_view text) const {
        std::vector<char32_t> out;
        std::string in(text);
        char* pIn = in.data();
        std::size_t nInLeft = in.size();
        // No byte makes more than one character, so one pass never runs out of room.
        std::vector<char> buf(4 * in.size() + 4);
        while (nInLeft > 0) {
            char* pOut = buf.data();
            std::size_t nOutLeft = buf.size();
            const std::size_t r = iconv(m_cd, &pIn, &nInLeft, &pOut, &nOutLeft);
            const int err = errno;
            const std::span<const std::uint8_t> made(
                reinterpret_cast<const std::uint8_t*>(buf.data()),
                static_cast<std::size_t>(pOut - buf.data()));
            for (std::size_t off = 0; off + 4 <= made.size(); off += 4) {
                out.push_back(static_cast<char32_t>(ReadU32le(made, off)));
            }
            if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
                out.push_back(kReplacement);
                ++pIn;
                --nInLeft;
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

// What a title shows for one character decoded from the card.
char32_t ShownCharacter(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return c - 0xFEE0; // full-width ASCII forms
    }
    if (c == 0x3000) {
        return U' '; // ideographic space
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return kReplacement; // control characters would break a list line or a terminal
    }
    return c;
}

void AppendUtf8(std::string& s, char32_t c) {
    const auto byte = [&s](std::uint32_t b) { s.push_back(static_cast<char>(b)); };
    const auto v = static_cast<std::uint32_t>(c);
    if (v < 0x80) {
        byte(v);
    } else if (v < 0x800) {
        byte(0xC0u | (v >> 6));
        byte(0x80u | (v & 0x3Fu));
    } else if (v < 0x10000) {
        byte(0xE0u | (v >> 12));
        byte(0x80u | ((v >> 6) & 0x3Fu));
        byte(0x80u | (v & 0x3Fu));
    } else {
        byte(0xF0u | (v >> 18));
        byte(0x80u | ((v >> 12) & 0x3Fu));
        byte(0x80u | ((v >> 6) & 0x3Fu));
        byte(0x80u | (v & 0x3Fu));
    }
}

} // namespace

COLORREF CCardConverter::ColorToRgb(std::uint8_t hi, std::uint8_t lo) const {
    const unsigned v = (unsigned{hi} << 8) | unsigned{lo};
    const unsigned red = v & 0x1Fu;
    const unsigned green = (v >> 5) & 0x1Fu;
    const unsigned blue = (v >> 10) & 0x1Fu; // bit 15 is the console's transparency flag: ignored
    return RGB(kComponent[red], kComponent[green], kComponent[blue]);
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

std::size_t CCardConverter::SjisToAscii(std::span<const std::uint8_t> codes,
                                        std::span<char> out) const {
    const std::size_t most = std::min(codes.size() / 2, out.size());
    std::size_t n = 0;
    for (; n < most; ++n) {
        const std::uint8_t c = SjisToAscii(codes[2 * n + 1], codes[2 * n]);
        if (c == 0) {
            break;
        }
        out[n] = static_cast<char>(c);
    }
    return n;
}

std::string CCardConverter::SjisToUtf8(std::span<const std::uint8_t> bytes) const {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(end - bytes.begin()));
    std::vector<char32_t> chars;
    if (const Cp932Decoder decoder; decoder.IsOpen()) {
        chars = decoder.Decode(text);
    } else {
        // A C library without the code page still shows the single-byte characters.
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            chars.push_back(c < 0x80 ? char32_t{c} : kReplacement);
        }
    }
    std::string s;
    s.reserve(3 * chars.size());
    for (const char32_t c : chars) {
        AppendUtf8(s, ShownCharacter(c));
    }
    return s;
}

IconPalette::IconPalette(std::span<const std::uint8_t, cardlayout::kClutSize> clut) {
    const CCardConverter conv;
    std::array<COLORREF, cardlayout::kClutEntries> colors{};
    for (std::size_t n = 0; n < colors.size(); ++n) {
        colors[n] = conv.ColorToRgb(clut[2 * n + 1], clut[2 * n]);
    }
    // Two pixels per byte; the low nibble is the left one.
    for (std::size_t right = 0; right < colors.size(); ++right) {
        for (std::size_t left = 0; left < colors.size(); ++left) {
            m_pairs[16 * right + left] = {colors[left], colors[right]};
        }
    }
}

void IconPalette::Decode(
    std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
    std::span<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors) const {
    COLORREF* out = colors.data();
#pragma GCC unroll 8
    for (const std::uint8_t b : pixels) {
        std::memcpy(out, m_pairs[b].data(), sizeof m_pairs[b]);
        out += 2;
    }
}

void CCardConverter::DecodeIconPixels(
    std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
    std::span<const std::uint8_t, cardlayout::kClutSize> clut,
    std::span<COLORREF, cardlayout::kIconSide * cardlayout::kIconSide> colors) const {
    IconPalette(clut).Decode(pixels, colors);
}

std::unique_ptr<CBitmap>
CCardConverter::MakeIcon(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
                         std::span<const std::uint8_t, cardlayout::kClutSize> clut) const {
    return MakeIcon(pixels, IconPalette(clut));
}

std::unique_ptr<CBitmap>
CCardConverter::MakeIcon(std::span<const std::uint8_t, cardlayout::kIconFrameSize> pixels,
                         const IconPalette& palette) const {
    constexpr int side = static_cast<int>(cardlayout::kIconSide);
    auto icon = std::make_unique<CBitmap>(side, side, CBitmap::Unfilled{});
    // The bitmap is row-major with rows of kIconSide pixels, as the decoded colours are.
    palette.Decode(pixels,
                   icon->MutablePixels().first<cardlayout::kIconSide * cardlayout::kIconSide>());
    return icon;
}
