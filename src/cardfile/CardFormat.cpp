/*
 * Keeps one table row per card container and answers from it about labels, extensions, dialog
 * filters, headers and signatures. A container is settled by the user's choice, or else by the
 * file name, which FormatOfContent overrules when the length and first bytes plainly show another
 * layout. GetCardFormatInfo indexes the table by code, and compile-time checks hold the rows to
 * that order and keep them complete. The rest builds and reads container headers, handles DexDrive
 * comments and limits the size of a Memory Library file. Nothing here opens a file; callers pass
 * in the path, length and bytes.
 */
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
constexpr std::string_view kVgsSignature = "VgsM";

// The count goes unused but has to be there, as the makeHeader member of the table takes this
// function and MakeGmeHeader alike. The span must hold at least 20 bytes, since the last number is
// written at offset 16.
void MakeMemHeader(std::span<std::uint8_t> h, int /*nBlocksInUse*/) {
    std::fill(h.begin(), h.end(), std::uint8_t{0});
    std::copy(kVgsSignature.begin(), kVgsSignature.end(), h.begin());
    WriteU32le(h, 4, 1);
    WriteU32le(h, 8, 1);
    WriteU32le(h, 12, 1);
    WriteU32le(h, 16, 512);
}

// The DexDrive header as a save leaves it: the positions 0 to nInUse - 1 in use, the rest free.
void MakeGmeHeader(std::span<std::uint8_t> h, int nInUse) {
    // Clears the comments as well, so comments that are to be kept must be put in after this call.
    std::fill(h.begin(), h.end(), std::uint8_t{0});
    std::copy(dexdrive::kSignature.begin(), dexdrive::kSignature.end(), h.begin());
    h[18] = 0x01;
    h[20] = 0x01;
    h[21] = 0x4D;
    for (int p = 0; p < kSlotCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // With nInUse at 3, positions 0 to 2 get kStateInUse and the flag 0xFF, and the others get
        // kStateFree and 0. Every used position gets the same state, whether it is a first or a
        // further block.
        h[dexdrive::kStatesOffset + i] = p < nInUse ? kStateInUse : kStateFree;
        h[dexdrive::kFlagsOffset + i] = p < nInUse ? 0xFF : 0x00;
    }
}

// "MC", the first bytes of a card image's header frame: what a bare image begins with.
constexpr char kImageSignature[] = {static_cast<char>(kHeaderFrame[0]),
                                    static_cast<char>(kHeaderFrame[1]), '\0'};
// Stops the build if the header frame ever begins otherwise. The closing zero in the array matters
// too: StartsWith receives the signature as a plain pointer and takes its length up to that zero.
static_assert(kImageSignature[0] == 'M' && kImageSignature[1] == 'C');

// One row per container, at the index of its code.
constexpr std::array<CardFormatInfo, kFormatCount> kFormats{{
    {.code = kFormatMCD,
     .label = "MCD",
     .isImage = true,
     .openExtLower = "mcd",
     .openExtUpper = "MCD",
     .writerExtension = "MCD",
     .newExtension = ".MCD",
     .convertExtension = ".MCD",
     .filter = "Bleem Memory File (*.MCD) |*.MCD|",
     .newFilter = "Bleem Memory File (*.MCD) |*.MCD|",
     .inSupportFilter = true,
     .typeChoice = "Bleem Memory File(*.mcd).",
     .name = "Bleem memory file"},
    {.code = kFormatMEM,
     .label = "MEM",
     .isImage = true,
     .headerSize = kMemHeaderSize,
     .makeHeader = MakeMemHeader,
     .signature = kVgsSignature.data(),
     .openExtLower = "mem",
     .openExtUpper = "MEM",
     .writerExtension = "mem",
     .newExtension = ".MEM",
     .convertExtension = ".mem",
     .filter = "Virtual Game Station Memory (*.mem) |*.mem|",
     .newFilter = "Virtual Game Station Memory (*.MEM) |*.MEM|",
     .inSupportFilter = true,
     .typeChoice = "Virtual Game Station Memory File(*.mem).",
     .name = "Virtual Game Station memory file"},
    {.code = kFormatMLB,
     .label = "MLB",
     .isImage = false,
     .openExtLower = "mlb",
     .openExtUpper = "MLB",
     .writerExtension = "MLB",
     .newExtension = ".MLB",
     .convertExtension = ".MLB",
     .filter = "Memory Library File (*.MLB) |*.MLB|",
     .newFilter = "Memory Library File (*.MLB) |*.MLB|",
     .inSupportFilter = true,
     .typeChoice = "Memory Library File (My Own Format *.mlb).",
     .name = "Memory Library file"},
    {.code = kFormatMC,
     .label = "MC",
     .isImage = true,
     .signature = kImageSignature,
     .openExtLower = "mc",
     .openExtUpper = "MC",
     .writerExtension = "MC",
     .newExtension = ".MC",
     .convertExtension = ".MC",
     .filter = "Memory Card Image File (*.mc) | *.mc|",
     .newFilter = "Memory Card Image File (*.MC) | *.MC|",
     .inSupportFilter = true,
     .typeChoice = "MemCard Image File(*.mc).",
     .name = "plain memory card image"},
    {.code = kFormatGME,
     .label = "GME",
     .isImage = true,
     .headerSize = kGmeHeaderSize,
     .makeHeader = MakeGmeHeader,
     .rewritesHeader = true,
     .signature = dexdrive::kSignature.data(),
     .openExtLower = "gme",
     .openExtUpper = "GME",
     .writerExtension = "GME",
     .newExtension = ".GME",
     .convertExtension = ".GME",
     .filter = "DexDrive Mem Image File (*.gme) | *.gme|",
     .newFilter = "DexDrive Mem Image File (*.GME) | *.GME|",
     .inSupportFilter = true,
     .typeChoice = "DexDrive Mem Image File(*.gme).",
     .name = "DexDrive image"},
    {.code = kFormatDDF,
     .label = "DDF",
     .isImage = true,
     .openExtLower = "ddf",
     .openExtUpper = "DDF",
     .writerExtension = "DDF",
     .newExtension = ".DDF",
     .convertExtension = ".DDF",
     .filter = "DataDeck Mem Image File (*.ddf) | *.ddf|",
     .newFilter = "DataDeck Mem Image File (*.DDF) | *.DDF|",
     .inSupportFilter = false,
     .typeChoice = "DataDeck Mem Image File(*.ddf).",
     .name = "DataDeck image"},
}};

// Checked as the table is compiled: a row out of place, a code listed twice or a row left out
// (which would sit as a zero row with code 0) would give one container another's literals.
constexpr bool RowsSitAtTheirCodes() {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        // Holds kAllCardFormats to the same order, so walking that list meets the rows as they
        // stand in the table.
        if (CardFormatCode(kFormats[i].code) != static_cast<int>(i) ||
            kAllCardFormats[i] != kFormats[i].code) {
            return false;
        }
    }
    return true;
}
static_assert(RowsSitAtTheirCodes());

// What the loader, the writers and check take for granted of a row.
constexpr bool RowsAreWhole() {
    for (const CardFormatInfo& f : kFormats) {
        // A member left out of a row would still compile. The pointers are later compared with, or
        // turned into, strings, which a null pointer does not allow.
        const bool bNamed = f.label != nullptr && f.openExtLower != nullptr &&
                            f.openExtUpper != nullptr && f.writerExtension != nullptr &&
                            f.newExtension != nullptr && f.convertExtension != nullptr &&
                            f.filter != nullptr && f.newFilter != nullptr &&
                            f.typeChoice != nullptr && f.name != nullptr;
        // Only an image has a header; a header that has bytes of its own has a maker; a header
        // that tells the positions in use is a DexDrive one.
        const bool bHeader = (f.isImage || f.headerSize == 0) &&
                             ((f.makeHeader != nullptr) == (f.headerSize != 0)) &&
                             (!f.rewritesHeader || f.makeHeader == MakeGmeHeader);
        // Content can tell only an image, by the first bytes of the file.
        const bool bSignature = f.signature == nullptr || f.isImage;
        if (!bNamed || !bHeader || !bSignature) {
            return false;
        }
    }
    return true;
}
static_assert(RowsAreWhole());

} // namespace

bool IsCardFormat(int code) {
    return code >= 0 && code < kFormatCount;
}

// Asks first because GetCardFormatInfo throws on an unknown code. Such a value is printed by its
// number, for instance "format 9", so that it can still appear in a message.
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
    // Called only for the exception it throws; the array index below does no range check of its
    // own.
    static_cast<void>(CardFormatFromCode(code));
    return kFormats[static_cast<std::size_t>(code)];
}

std::size_t ImageHeaderSize(CardFormat format) {
    return GetCardFormatInfo(format).headerSize;
}

CardFormat CardFormatFromExtension(std::string_view ext) {
    // The fallback for an unknown or empty extension. Only the all-lower and all-upper spellings
    // are matched: "gme" and "GME" give the DexDrive format, while "Gme" ends up here.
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
    // The size test has to come first, as std::equal reads as many bytes from head as the
    // signature has. A head that is too short, or empty, never matches.
    return head.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), head.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The container a file's size and first bytes leave no doubt about, if any.
std::optional<CardFormat> PlainContainer(std::uint64_t length, std::span<const std::uint8_t> head) {
    // Both the exact length and the signature must fit, so a truncated image is never recognised.
    // Rows without a signature are skipped; a bare image therefore always comes out as MC,
    // whichever bare format its name gives.
    for (const CardFormatInfo& f : kFormats) {
        if (f.signature != nullptr && length == f.headerSize + kImageSize &&
            StartsWith(head, f.signature)) {
            return f.code;
        }
    }
    return std::nullopt;
}

} // namespace

CardFormat FormatOfContent(CardFormat named, std::uint64_t length,
                           std::span<const std::uint8_t> head) {
    const std::optional<CardFormat> plain = PlainContainer(length, head);
    // Without a clear answer from the content the name stands, even for a file of the wrong
    // length.
    if (!plain) {
        return named;
    }
    // The three bare images differ only in their names: one of them is no contradiction.
    const CardFormatInfo& n = GetCardFormatInfo(named);
    const CardFormatInfo& p = GetCardFormatInfo(*plain);
    // Compares the layout, not the code. Content recognised as MC under a DDF name keeps DDF, as
    // both are images without a header; under a GME or MLB name it becomes MC.
    if (n.isImage == p.isImage && n.headerSize == p.headerSize) {
        return named;
    }
    return *plain;
}

namespace {

// 110784 as "110,784": numbers of bytes read more easily so.
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so an inserted comma never shifts a place still to come: 1234567
    // becomes "1234,567" at 4, then "1,234,567" at 1. The index is signed because a number of one
    // or two digits starts below zero, and no comma goes in front at 0.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

} // namespace

bool dexdrive::HoldsSignature(std::span<const std::uint8_t> header) {
    return header.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), header.begin());
}

// The position must be a valid one and the header long enough for its comment, because subspan
// does not check its bounds.
std::string dexdrive::CommentAt(std::span<const std::uint8_t> header, int p) {
    const auto at =
        header.subspan(kCommentsOffset + static_cast<std::size_t>(p) * kCommentSize, kCommentSize);
    // If no zero byte is found, end is the end of the field, so a comment that fills it is
    // returned whole.
    const auto end = std::find(at.begin(), at.end(), std::uint8_t{0});
    return {at.begin(), end};
}

void dexdrive::PutComment(std::span<std::uint8_t> header, int p, std::string_view comment) {
    auto at =
        header.subspan(kCommentsOffset + static_cast<std::size_t>(p) * kCommentSize, kCommentSize);
    // Without this the tail of a longer old comment would show up behind a shorter new one.
    std::fill(at.begin(), at.end(), std::uint8_t{0});
    // Cuts an overlong comment to the field. One of exactly kCommentSize leaves no closing zero,
    // which CommentAt copes with.
    std::copy_n(comment.begin(), std::min(comment.size(), kCommentSize), at.begin());
}

std::string dexdrive::CommentProblem(std::string_view text) {
    // One byte of the field is left for the closing zero, so a text of exactly kCommentSize is
    // refused. An empty result means that the text is acceptable.
    if (text.size() >= kCommentSize) {
        return "a comment has at most " + std::to_string(kCommentSize - 1) + " characters";
    }
    for (const char c : text) {
        // Bytes above 0x7F are refused either way: as negative numbers by the first test where
        // char is signed, by the second where it is not.
        if (c < 0x20 || c > 0x7E) {
            return "a comment holds only printable ASCII characters";
        }
    }
    return {};
}

std::string LibraryTooLarge(std::uint64_t length) {
    const std::uint64_t entries = LibraryEntryCount(length);
    // Exactly kMaxLibraryEntries is still allowed. Callers take the empty string to mean that the
    // file may be read.
    if (entries <= kMaxLibraryEntries) {
        return {};
    }
    return "it has " + Grouped(entries) + " entries; a Memory Library file may have at most " +
           Grouped(kMaxLibraryEntries);
}

CardFormat FormatOfName(std::string_view path) {
    return CardFormatFromExtension(FileExtension(path));
}

CardFormat FormatOfCardFile(std::optional<CardFormat> chosen, std::string_view path,
                            std::uint64_t length, std::span<const std::uint8_t> head) {
    // A choice is final: path, length and head are not looked at, so a caller that has one may
    // pass an empty head.
    if (chosen) {
        return *chosen;
    }
    return FormatOfContent(FormatOfName(path), length, head);
}

// Goes by the choice or the name alone and takes no content, unlike FormatOfCardFile.
CardFormat FormatToWrite(std::optional<CardFormat> chosen, std::string_view path) {
    return chosen.value_or(FormatOfName(path));
}

std::string ContentOverrulesNameNote(const std::string& path, CardFormat named, CardFormat is) {
    const std::string isName = GetCardFormatInfo(is).name;
    return path + " holds a " + isName + ", not the " + GetCardFormatInfo(named).name +
           " its name says; it is read and written as a " + isName + ".";
}

std::string AllSupportFilter() {
    std::string patterns;
    // Two rounds over the table put the images before the library, each group in table order:
    // "*.mcd;*.mem;*.mc;*.gme;*.mlb". DDF is left out by its inSupportFilter.
    for (const bool bImages : {true, false}) {
        for (const CardFormatInfo& f : kFormats) {
            if (f.inSupportFilter && f.isImage == bImages) {
                patterns += patterns.empty() ? "*." : ";*.";
                patterns += f.openExtLower;
            }
        }
    }
    return "All Support Files|" + patterns + "|";
}

std::string FileExtension(std::string_view path) {
    // The directories are cut off first, so that a dot in one of them is not taken for the start
    // of an extension: "my.cards/save" gives an empty string, "a.b.gme" gives "gme".
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool PathHasNoDot(std::string_view path) {
    return path.find('.') == std::string_view::npos;
}

std::string WriterTargetPath(std::string path, CardFormat format) {
    // "card" written as GME becomes "card.GME", while "card.sav" stays as it is, even though its
    // extension belongs to no container.
    if (PathHasNoDot(path)) {
        path += '.';
        path += GetCardFormatInfo(format).writerExtension;
    }
    return path;
}

// Gives the lower-case extension, which ParseFormatName turns back into the same format.
std::string FormatName(CardFormat format) {
    return GetCardFormatInfo(format).openExtLower;
}

bool ParseFormatName(std::string_view name, CardFormat& format) {
    std::string lower(name);
    for (auto& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a signed char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& f : kFormats) {
        if (lower == f.openExtLower) {
            format = f.code;
            return true;
        }
    }
    // format is left untouched here, so the caller must look at the result before using it. There
    // is no fallback to MCD as there is for file extensions.
    return false;
}
