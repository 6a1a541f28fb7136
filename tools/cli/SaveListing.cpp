#include "cli/SaveListing.h"

#include "platform/Color.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>

namespace cli {

namespace {

// Keeps the members in the order they are set, which is the order scripts have always seen.
using Json = nlohmann::ordered_json;

constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void AppendHexByte(std::string& s, std::uint8_t b) {
    s.push_back(kHexDigits[b >> 4]);
    s.push_back(kHexDigits[b & 0x0Fu]);
}

// Each byte as the code point of the same value, in UTF-8: a byte string from the card has no
// encoding we could trust, and this way every byte survives the trip through JSON.
std::string BytesAsText(std::string_view bytes) {
    std::string s;
    s.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c >= 0x80) {
            s.push_back(static_cast<char>(0xC0u | (c >> 6)));
            s.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
        } else {
            s.push_back(ch);
        }
    }
    return s;
}

// The library's own check: it refuses overlong forms, surrogates and code points past
// U+10FFFF, as the readers of our output do.
bool IsValidUtf8(std::string_view s) {
    try {
        (void)Json(std::string(s)).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

// A path as it stands when it is valid UTF-8 (the usual case on Linux), else byte by byte.
std::string PathAsText(std::string_view path) {
    return IsValidUtf8(path) ? std::string(path) : BytesAsText(path);
}

// A string of UTF-8 text in quotes. Control characters, and DEL, which is as unwelcome on a
// terminal, are always written as \u00XX, never as the short forms (\n, \t): the listing's
// bytes stay the ones scripts have been reading.
void AppendQuoted(std::string& s, std::string_view text) {
    s.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == '"' || c == '\\') {
            s.push_back('\\');
            s.push_back(ch);
        } else if (c < 0x20 || c == 0x7F) {
            s += "\\u00";
            AppendHexByte(s, c);
        } else {
            s.push_back(ch);
        }
    }
    s.push_back('"');
}

// The document on one line with ", " between items and ": " after a key, the layout the listing
// has always had. The library's dump writes either no spaces at all or one item per line, and
// leaves DEL as it is, so only numbers are left to it.
void AppendJson(std::string& s, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        s.push_back('{');
        const char* separator = "";
        for (const auto& member : value.items()) {
            s += separator;
            AppendQuoted(s, member.key());
            s += ": ";
            AppendJson(s, member.value());
            separator = ", ";
        }
        s.push_back('}');
        break;
    }
    case Json::value_t::array: {
        s.push_back('[');
        const char* separator = "";
        for (const auto& element : value) {
            s += separator;
            AppendJson(s, element);
            separator = ", ";
        }
        s.push_back(']');
        break;
    }
    case Json::value_t::string:
        AppendQuoted(s, value.get_ref<const std::string&>());
        break;
    default:
        s += value.dump();
        break;
    }
}

// After the title of a save the console deleted, which the window shows greyed.
constexpr const char kDeletedMark[] = "  (deleted on the console)";

std::string PadLeft(std::string s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string PadRight(std::string s, std::size_t width) {
    return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
}

// Each listed save with its index as list numbers it, in one pass over the records.
template <typename Fn> void ForEachLiveRecord(const CMemCard& card, Fn fn) {
    int index = 0;
    for (const CMemRecord& rec : card.Listed()) {
        fn(index++, rec);
    }
}

Json SaveListDocument(const CMemCard& card, std::string_view file, CardFormat format) {
    Json saves = Json::array();
    ForEachLiveRecord(card, [&](int index, const CMemRecord& rec) {
        Json icons = Json::array();
        // A kept record always has decoded icons; an empty string would stand for a missing one.
        for (const CBitmap* icon : {rec.m_pIcon1.get(), rec.m_pIcon2.get(), rec.m_pIcon3.get()}) {
            icons.push_back(icon ? IconHex(*icon) : std::string());
        }
        Json save = Json::object();
        save["index"] = index;
        save["slot"] = rec.m_nSlot;
        save["blocks"] = rec.BlockCount();
        save["state"] = unsigned{rec.m_frame[cardlayout::kStateOffset]};
        save["product_code"] = BytesAsText(rec.m_strProductCode);
        save["save_id"] = BytesAsText(rec.m_strSaveId);
        save["title"] = BytesAsText(rec.m_strTitle);
        // Text already, unlike the byte strings around it.
        save["title_text"] = rec.TitleText();
        save["icons"] = std::move(icons);
        save["deleted"] = rec.IsConsoleDeleted();
        // Only where the container keeps comments, so that other listings stay as they were.
        if (card.KeepsComments()) {
            save["comment"] = BytesAsText(rec.m_strComment);
        }
        saves.push_back(std::move(save));
    });
    Json doc = Json::object();
    doc["file"] = PathAsText(file);
    doc["format"] = BytesAsText(FormatName(format));
    // Only for a file that needs them, so that the listing of every other file stays as it was.
    if (card.m_namedFormat) {
        doc["named_format"] = BytesAsText(FormatName(*card.m_namedFormat));
    }
    if (card.m_nMissingBytes > 0) {
        doc["missing_bytes"] = card.m_nMissingBytes;
    }
    doc["saves"] = std::move(saves);
    return doc;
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
    std::string s;
    AppendQuoted(s, BytesAsText(bytes));
    return s;
}

std::string JsonPath(std::string_view path) {
    std::string s;
    AppendQuoted(s, PathAsText(path));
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
            << rec.TitleText() << (rec.IsConsoleDeleted() ? kDeletedMark : "")
            << (rec.m_strComment.empty() ? "" : "  [" + TerminalText(rec.m_strComment) + "]")
            << '\n';
    });
}

void WriteSaveListJson(const CMemCard& card, std::string_view file, CardFormat format,
                       std::ostream& out) {
    std::string text;
    AppendJson(text, SaveListDocument(card, file, format));
    out << text << '\n';
}

void WriteFindings(const std::vector<cardcheck::Finding>& findings, std::ostream& out) {
    if (findings.empty()) {
        out << "no problems found\n";
    }
    for (const auto& f : findings) {
        out << f.text << (f.bChangedBySave ? " (a save would change this)" : "") << '\n';
    }
}

void WriteFindingsJson(const std::vector<cardcheck::Finding>& findings, std::string_view file,
                       CardFormat format, std::ostream& out) {
    Json list = Json::array();
    for (const auto& f : findings) {
        Json item = Json::object();
        item["kind"] = cardcheck::KindName(f.kind);
        item["position"] = f.position;
        item["text"] = f.text;
        item["changed_by_save"] = f.bChangedBySave;
        list.push_back(std::move(item));
    }
    Json doc = Json::object();
    doc["file"] = PathAsText(file);
    doc["format"] = BytesAsText(FormatName(format));
    doc["findings"] = std::move(list);
    std::string text;
    AppendJson(text, doc);
    out << text << '\n';
}

} // namespace cli
