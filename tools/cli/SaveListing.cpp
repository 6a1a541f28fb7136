#include "cli/SaveListing.h"

#include "platform/Color.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace cli {

namespace {

constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void AppendHexByte(std::string& s, std::uint8_t b) {
    s.push_back(kHexDigits[b >> 4]);
    s.push_back(kHexDigits[b & 0x0Fu]);
}

// The escape JSON needs for one code point below 0x80, or nothing when it may stand as is.
// DEL is escaped too, though JSON would allow it: it is as unwelcome on a terminal as the
// control characters.
bool AppendJsonEscape(std::string& s, std::uint8_t c) {
    if (c == '"' || c == '\\') {
        s.push_back('\\');
        s.push_back(static_cast<char>(c));
        return true;
    }
    if (c < 0x20 || c == 0x7F) {
        s += "\\u00";
        AppendHexByte(s, c);
        return true;
    }
    return false;
}

// The length of the well-formed UTF-8 sequence that starts at i, or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t len = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF; // bounds of the second byte, narrowed to rule out overlong forms,
                            // surrogates and code points past U+10FFFF
    if (b0 < 0x80) {
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
    }
    return len;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Utf8SequenceLength(s, i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string PadLeft(std::string s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string PadRight(std::string s, std::size_t width) {
    return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
}

template <typename Fn> void ForEachLiveRecord(const CMemCard& card, Fn fn) {
    for (int index = 0; const CMemRecord* rec = card.LiveRecord(index); ++index) {
        fn(index, *rec);
    }
}

} // namespace

std::string TerminalText(std::string_view bytes) {
    std::string s;
    s.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            s.push_back(ch);
        } else {
            s += "\\x";
            AppendHexByte(s, c);
        }
    }
    return s;
}

std::string JsonBytes(std::string_view bytes) {
    std::string s = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c >= 0x80) {
            s.push_back(static_cast<char>(0xC0u | (c >> 6)));
            s.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
        } else if (!AppendJsonEscape(s, c)) {
            s.push_back(ch);
        }
    }
    s.push_back('"');
    return s;
}

std::string JsonPath(std::string_view path) {
    if (!IsValidUtf8(path)) {
        return JsonBytes(path);
    }
    std::string s = "\"";
    for (const char ch : path) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c >= 0x80 || !AppendJsonEscape(s, c)) {
            s.push_back(ch);
        }
    }
    s.push_back('"');
    return s;
}

std::string IconHex(const CBitmap& icon) {
    std::string s;
    s.reserve(icon.Pixels().size() * 6);
    for (const COLORREF c : icon.Pixels()) {
        AppendHexByte(s, GetRValue(c));
        AppendHexByte(s, GetGValue(c));
        AppendHexByte(s, GetBValue(c));
    }
    return s;
}

void WriteSaveList(const CMemCard& card, std::ostream& out) {
    ForEachLiveRecord(card, [&](int index, const CMemRecord& rec) {
        // Product codes and save identifiers have fixed widths on the card; padding them keeps
        // the titles in one column.
        out << PadLeft(std::to_string(index), 2) << "  " << PadLeft(std::to_string(rec.m_nSlot), 2)
            << "  " << PadRight(TerminalText(rec.m_strProductCode), cardlayout::kProductCodeLength)
            << "  " << PadRight(TerminalText(rec.m_strSaveId), cardlayout::kSaveIdLength) << "  "
            << TerminalText(rec.m_strTitle) << '\n';
    });
}

void WriteSaveListJson(const CMemCard& card, std::string_view file, CardFormat format,
                       std::ostream& out) {
    out << "{\"file\": " << JsonPath(file) << ", \"format\": " << JsonBytes(FormatName(format))
        << ", \"saves\": [";
    ForEachLiveRecord(card, [&](int index, const CMemRecord& rec) {
        out << (index == 0 ? "" : ", ") << "{\"index\": " << index << ", \"slot\": " << rec.m_nSlot
            << ", \"state\": " << unsigned{rec.m_frame[cardlayout::kStateOffset]}
            << ", \"product_code\": " << JsonBytes(rec.m_strProductCode)
            << ", \"save_id\": " << JsonBytes(rec.m_strSaveId)
            << ", \"title\": " << JsonBytes(rec.m_strTitle) << ", \"icons\": [";
        // A kept record always has decoded icons; an empty string would stand for a missing one.
        const CBitmap* icons[] = {rec.m_pIcon1.get(), rec.m_pIcon2.get(), rec.m_pIcon3.get()};
        for (std::size_t n = 0; n < std::size(icons); ++n) {
            out << (n == 0 ? "\"" : ", \"") << (icons[n] ? IconHex(*icons[n]) : std::string())
                << '"';
        }
        out << "]}";
    });
    out << "]}\n";
}

} // namespace cli
