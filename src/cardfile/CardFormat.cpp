#include "cardfile/CardFormat.h"

#include "card/ByteAccess.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace {

using namespace cardlayout;

// A Virtual Game Station file starts with its signature and four fixed numbers.
void MakeMemHeader(std::span<std::uint8_t> h, int /*nBlocksInUse*/) {
    std::fill(h.begin(), h.end(), std::uint8_t{0});
    std::copy_n("VgsM", 4, h.begin());
    WriteU32le(h, 4, 1);
    WriteU32le(h, 8, 1);
    WriteU32le(h, 12, 1);
    WriteU32le(h, 16, 512);
}

// A DexDrive header: a signature, a few fixed bytes, then one state byte and one flag byte for
// each of the 15 positions, telling which of them are in use.
constexpr char kGmeSignature[] = "123-456-STD";
constexpr std::size_t kGmeStatesOffset = 22;
constexpr std::size_t kGmeFlagsOffset = kGmeStatesOffset + static_cast<std::size_t>(kSlotCount) + 1;
static_assert(kGmeFlagsOffset == 38);
static_assert(kGmeFlagsOffset + static_cast<std::size_t>(kSlotCount) < kGmeHeaderSize);

void MakeGmeHeader(std::span<std::uint8_t> h, int nInUse) {
    std::fill(h.begin(), h.end(), std::uint8_t{0});
    std::copy_n(kGmeSignature, sizeof kGmeSignature - 1, h.begin());
    h[18] = 0x01;
    h[20] = 0x01;
    h[21] = 0x4D;
    for (int p = 0; p < kSlotCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        h[kGmeStatesOffset + i] = p < nInUse ? kStateInUse : kStateFree;
        h[kGmeFlagsOffset + i] = p < nInUse ? 0xFF : 0x00;
    }
}

constexpr std::array<CardFormatInfo, kFormatCount> kFormats{{
    {kFormatMCD, "MCD", true, 0, nullptr, false, "mcd", "MCD", "MCD", ".MCD", ".MCD",
     "Bleem Memory File (*.MCD) |*.MCD|", "Bleem Memory File (*.MCD) |*.MCD|", "Bleem memory file"},
    {kFormatMEM, "MEM", true, kMemHeaderSize, MakeMemHeader, false, "mem", "MEM", "mem", ".MEM",
     ".mem", "Virtual Game Station Memory (*.mem) |*.mem|",
     "Virtual Game Station Memory (*.MEM) |*.MEM|", "Virtual Game Station memory file"},
    {kFormatMLB, "MLB", false, 0, nullptr, false, "mlb", "MLB", "MLB", ".MLB", ".MLB",
     "Memory Library File (*.MLB) |*.MLB|", "Memory Library File (*.MLB) |*.MLB|",
     "Memory Library file"},
    {kFormatMC, "MC", true, 0, nullptr, false, "mc", "MC", "MC", ".MC", ".MC",
     "Memory Card Image File (*.mc) | *.mc|", "Memory Card Image File (*.MC) | *.MC|",
     "plain memory card image"},
    {kFormatGME, "GME", true, kGmeHeaderSize, MakeGmeHeader, true, "gme", "GME", "GME", ".GME",
     ".GME", "DexDrive Mem Image File (*.gme) | *.gme|", "DexDrive Mem Image File (*.GME) | *.GME|",
     "DexDrive image"},
    {kFormatDDF, "DDF", true, 0, nullptr, false, "ddf", "DDF", "DDF", ".DDF", ".DDF",
     "DataDeck Mem Image File (*.ddf) | *.ddf|", "DataDeck Mem Image File (*.DDF) | *.DDF|",
     "DataDeck image"},
}};

} // namespace

bool IsCardFormat(int code) {
    return code >= 0 && code < kFormatCount;
}

std::ostream& operator<<(std::ostream& out, CardFormat format) {
    if (!IsCardFormat(CardFormatCode(format))) {
        return out << "format " << CardFormatCode(format);
    }
    return out << GetCardFormatInfo(format).label;
}

CardFormat CardFormatFromCode(int code) {
    if (!IsCardFormat(code)) {
        throw std::out_of_range("There is no card format with code " + std::to_string(code) + ".");
    }
    return static_cast<CardFormat>(code);
}

const CardFormatInfo& GetCardFormatInfo(CardFormat format) {
    // An enum can still hold any int that was cast into it; that is checked here too.
    const int code = CardFormatCode(format);
    static_cast<void>(CardFormatFromCode(code));
    return kFormats[static_cast<std::size_t>(code)];
}

std::size_t ImageHeaderSize(CardFormat format) {
    return GetCardFormatInfo(format).headerSize;
}

CardFormat CardFormatFromExtension(std::string_view ext) {
    CardFormat found = kFormatMCD;
    for (const auto& f : kFormats) {
        if (ext == f.openExtLower || ext == f.openExtUpper) {
            found = f.code;
        }
    }
    return found;
}

namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::string_view signature) {
    return head.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), head.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The container a file's size and first bytes leave no doubt about, if any.
std::optional<CardFormat> PlainContainer(std::uint64_t length, std::span<const std::uint8_t> head) {
    if (length == kImageSize && StartsWith(head, "MC")) {
        return kFormatMC;
    }
    if (length == kMemHeaderSize + kImageSize && StartsWith(head, "VgsM")) {
        return kFormatMEM;
    }
    if (length == kGmeHeaderSize + kImageSize && StartsWith(head, kGmeSignature)) {
        return kFormatGME;
    }
    return std::nullopt;
}

} // namespace

CardFormat FormatOfContent(CardFormat named, std::uint64_t length,
                           std::span<const std::uint8_t> head) {
    const std::optional<CardFormat> plain = PlainContainer(length, head);
    if (!plain) {
        return named;
    }
    // The three bare images differ only in their names: one of them is no contradiction.
    const CardFormatInfo& n = GetCardFormatInfo(named);
    const CardFormatInfo& p = GetCardFormatInfo(*plain);
    if (n.isImage == p.isImage && n.headerSize == p.headerSize) {
        return named;
    }
    return *plain;
}

CardFormat FormatOfName(std::string_view path) {
    return CardFormatFromExtension(FileExtension(path));
}

CardFormat FormatOfCardFile(std::optional<CardFormat> chosen, std::string_view path,
                            std::uint64_t length, std::span<const std::uint8_t> head) {
    if (chosen) {
        return *chosen;
    }
    return FormatOfContent(FormatOfName(path), length, head);
}

CardFormat FormatToWrite(std::optional<CardFormat> chosen, std::string_view path) {
    return chosen.value_or(FormatOfName(path));
}

std::string ContentOverrulesNameNote(const std::string& path, CardFormat named, CardFormat is) {
    const std::string isName = GetCardFormatInfo(is).name;
    return path + " holds a " + isName + ", not the " + GetCardFormatInfo(named).name +
           " its name says; it is read and written as a " + isName + ".";
}

std::string FileExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool PathHasNoDot(std::string_view path) {
    return path.find('.') == std::string_view::npos;
}

std::string WriterTargetPath(std::string path, CardFormat format) {
    if (PathHasNoDot(path)) {
        path += '.';
        path += GetCardFormatInfo(format).writerExtension;
    }
    return path;
}

std::string FormatName(CardFormat format) {
    return GetCardFormatInfo(format).openExtLower;
}

bool ParseFormatName(std::string_view name, CardFormat& format) {
    std::string lower(name);
    for (auto& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& f : kFormats) {
        if (lower == f.openExtLower) {
            format = f.code;
            return true;
        }
    }
    return false;
}
