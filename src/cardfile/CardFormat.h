#pragma once

#include "card/CardLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

class CFile;

// The container of a card file. The codes are those the card-type dialog lists, in its order;
// a code from outside (the dialog, a command line) becomes a format only through
// CardFormatFromCode, which refuses anything but the six.
enum class CardFormat : int {
    MCD = 0, // Bleem memory file
    MEM = 1, // Virtual Game Station memory file
    MLB = 2, // Memory Library file (entries, no image)
    MC = 3,  // plain memory card image
    GME = 4, // DexDrive image
    DDF = 5, // DataDeck image
};

inline constexpr CardFormat kFormatMCD = CardFormat::MCD;
inline constexpr CardFormat kFormatMEM = CardFormat::MEM;
inline constexpr CardFormat kFormatMLB = CardFormat::MLB;
inline constexpr CardFormat kFormatMC = CardFormat::MC;
inline constexpr CardFormat kFormatGME = CardFormat::GME;
inline constexpr CardFormat kFormatDDF = CardFormat::DDF;
inline constexpr int kFormatCount = 6;
inline constexpr std::array<CardFormat, kFormatCount> kAllCardFormats = {
    kFormatMCD, kFormatMEM, kFormatMLB, kFormatMC, kFormatGME, kFormatDDF};

inline constexpr int CardFormatCode(CardFormat format) {
    return static_cast<int>(format);
}

bool IsCardFormat(int code);

// Writes the format's label ("MCD"), or its code when it is none of the six.
std::ostream& operator<<(std::ostream& out, CardFormat format);

// The format with this code; throws std::out_of_range naming the code for any other.
CardFormat CardFormatFromCode(int code);

inline constexpr std::size_t kMemHeaderSize = 64;
inline constexpr std::size_t kGmeHeaderSize = 3904;

// The DexDrive header, the one container header that says which positions hold a save: its
// signature, a few fixed bytes, then one state byte (0x51 in use, 0xA0 free) and one flag byte
// (0xFF in use, 0 free) for each of the 15 positions. The writer builds it and check reads it
// back against the directory.
namespace dexdrive {
inline constexpr std::string_view kSignature = "123-456-STD";
inline constexpr std::size_t kStatesOffset = 22; // position p's state is byte kStatesOffset + p
inline constexpr std::size_t kFlagsOffset =
    kStatesOffset + static_cast<std::size_t>(cardlayout::kSlotCount) + 1;
static_assert(kFlagsOffset == 38);
static_assert(kFlagsOffset + static_cast<std::size_t>(cardlayout::kSlotCount) < kGmeHeaderSize);
// Position p's comment: kCommentSize bytes from kCommentsOffset + p * kCommentSize, the text up to
// the first zero byte. The comments fill the rest of the header.
inline constexpr std::size_t kCommentsOffset = 0x40;
inline constexpr std::size_t kCommentSize = 256;
static_assert(kCommentsOffset + static_cast<std::size_t>(cardlayout::kSlotCount) * kCommentSize ==
              kGmeHeaderSize);

// Whether header is a DexDrive header: it begins with the signature. Only such a header's
// comments are read, and only such a header is kept on a write.
bool HoldsSignature(std::span<const std::uint8_t> header);

// The comment that the header holds for position p.
std::string CommentAt(std::span<const std::uint8_t> header, int p);

// Puts comment (at most kCommentSize bytes) at position p of the header, the rest zero.
void PutComment(std::span<std::uint8_t> header, int p, std::string_view comment);

// Why text cannot be a comment, or empty when it can: a DexDrive comment is printable ASCII (the
// DexDrive software's own text), of at most kCommentSize - 1 characters, so that a zero ends it.
std::string CommentProblem(std::string_view text);
} // namespace dexdrive

// What each container is and how it is named, one row per container: whatever differs between
// containers (header, signature, extensions, filters, the card-type button) is read from here
// by the loader, the writers, check, content detection and the front ends.
struct CardFormatInfo {
    CardFormat code;
    const char* label;          // "MCD"
    bool isImage;               // one card image behind a header; false: Memory Library entries
    std::size_t headerSize = 0; // bytes before the card image
    // Fills the container header (headerSize bytes) for a card whose saves take the first
    // nBlocksInUse positions; null for a container without a header.
    void (*makeHeader)(std::span<std::uint8_t> header, int nBlocksInUse) = nullptr;
    // The header is a DexDrive header (dexdrive::), which says which positions are in use: it is
    // written on every save, and check holds it against the directory.
    bool rewritesHeader = false;
    // What the file begins with when it is this container, if its content can tell: a file of
    // exactly headerSize + a card image that begins so is taken for this container whatever its
    // name (FormatOfContent). Null when nothing in the content tells.
    const char* signature = nullptr;
    const char* openExtLower; // the two extensions Open recognises, compared exactly
    const char* openExtUpper;
    const char* writerExtension;  // appended by the writer, after a ".", to a path with no "."
    const char* newExtension;     // appended by New to a path with no "."
    const char* convertExtension; // appended by Convert to a path with no "."
    const char* filter;           // Open, the save prompt and Convert
    const char* newFilter;        // New
    bool inSupportFilter;         // among Open's "All Support Files"
    const char* typeChoice;       // its button in the card-type dialog of New and Convert
    const char* name;             // in messages: "DexDrive image"
};

// A Memory Library file is a run of entries, one per save: the directory frame, a gap of one
// frame that is never written, then the block.
inline constexpr std::size_t kMlbFrameOffset = 0;
inline constexpr std::size_t kMlbBlockOffset = 2 * cardlayout::kFrameSize;
inline constexpr std::size_t kMlbEntrySize = kMlbBlockOffset + cardlayout::kBlockSize;
static_assert(kMlbEntrySize == 8448);

// The most entries a Memory Library file may have, each one block of a save: reading one keeps
// all of its entries in memory, so a larger file is refused rather than let grow without end.
inline constexpr std::uint64_t kMaxLibraryEntries = 4096;

// The entries of a Memory Library file of that length: every entry that starts inside the file,
// a short last one included.
inline constexpr std::uint64_t LibraryEntryCount(std::uint64_t length) {
    return (length + kMlbEntrySize - 1) / kMlbEntrySize;
}

// Why a Memory Library file of that length is not read, in words that follow "it has": empty
// when it is within kMaxLibraryEntries.
std::string LibraryTooLarge(std::uint64_t length);

// Bytes before the card image in a file of that container.
std::size_t ImageHeaderSize(CardFormat format);

inline constexpr const char kAllFilesFilter[] = "All Files (*.*) |*.*|";

// Open's first filter entry, "All Support Files", with a pattern for each container that has
// inSupportFilter: the card images first, in code order, then the Memory Library.
std::string AllSupportFilter();

// The row of a format; throws std::out_of_range for a value that is none of the six.
const CardFormatInfo& GetCardFormatInfo(CardFormat format);

// The format Open gives a file by its extension (the text after the last "." of the file
// name): an exact, case-sensitive match against both forms of each row, kFormatMCD otherwise.
CardFormat CardFormatFromExtension(std::string_view ext);

// The format to read a file in when its name gives `named`: named, unless the content plainly is
// another container, that is, the file has exactly that container's size and begins with its
// signature ("MC" for a bare image, "VgsM", "123-456-STD"). head is the file's first bytes, as
// many as there are up to 16. A bare image named for a container without a header reads as
// that container; named for another, as a plain memory card image.
CardFormat FormatOfContent(CardFormat named, std::uint64_t length,
                           std::span<const std::uint8_t> head);

// The bytes FormatOfContent looks at.
inline constexpr std::size_t kSignatureBytes = 16;

// The format a card file's name gives it: the one its extension names, kFormatMCD otherwise.
CardFormat FormatOfName(std::string_view path);

// The container a card file is read in, decided here for every way a card file arrives (the
// window's Open, its command line, a drop, each card operand of the command-line tool): the
// format the user chose stands; otherwise the file's content, where it plainly is a container
// (FormatOfContent); otherwise its name. length is the file's length and head its first bytes,
// as many as there are up to kSignatureBytes.
CardFormat FormatOfCardFile(std::optional<CardFormat> chosen, std::string_view path,
                            std::uint64_t length, std::span<const std::uint8_t> head);

// The container a card file is written in when it is written anew: the format the user chose,
// otherwise the one its name gives.
CardFormat FormatToWrite(std::optional<CardFormat> chosen, std::string_view path);

// What the user is told when a file's content overruled its name: one sentence naming the file.
std::string ContentOverrulesNameNote(const std::string& path, CardFormat named, CardFormat is);

// The extension of a path's file name as Open sees it: the text after its last ".", empty when
// the file name has none.
std::string FileExtension(std::string_view path);

// Extensions are appended only to a path with no "." anywhere in it, folders included.
bool PathHasNoDot(std::string_view path);

// The file a writer of the format writes for a path: the path itself, or the path with "." and
// the writer's extension when it has no "." anywhere.
std::string WriterTargetPath(std::string path, CardFormat format);

// The name used on the command line and in JSON output ("mcd", ...), and back.
std::string FormatName(CardFormat format);
bool ParseFormatName(std::string_view name, CardFormat& format);

// A PSP or PS Vita card: a 0x80-byte header (a signature and the console's keyed hash of the
// card) and then a plain card image. It is read as the card behind the header; it is never
// written, since a console refuses the file unless its hash is made with the console's key.
inline constexpr std::string_view kVmpSignature{"\0PMV", 4};
inline constexpr std::size_t kVmpHeaderSize = 0x80;

// Whether a file of that length and first bytes is such a card.
bool IsVmpCard(std::uint64_t length, std::span<const std::uint8_t> head);

// Whether a path names a PSP or PS Vita card by its extension (".vmp" in any case).
bool NamesVmpCard(std::string_view path);

// Why nothing can be written into a PSP or PS Vita card, naming the way out: one sentence.
std::string VmpWriteRefusal(const std::string& path);

// A file read as a card that holds nothing a card could: its first frame is no card's header
// frame ("MC") where the container has one, and none of the frames where a card keeps its
// directory is one a card could hold. Thrown by every door that reads a card file by its name
// and content, never when the user named the format.
class CNotACardError : public std::runtime_error {
public:
    CNotACardError(const std::string& path, const std::string& reason, bool bSingleSave)
        : std::runtime_error(path + " is not a memory card: " + reason),
          m_bSingleSave(bSingleSave) {}
    // The file holds one save (.mcs, .psv, bare save blocks), which Import puts on a card.
    bool IsSingleSave() const { return m_bSingleSave; }

private:
    bool m_bSingleSave;
};

// Whether a frame is one a card's directory could hold: a state a console writes, and a link to
// a position or to none; a Memory Library entry's frame, whose link is the card's it came from,
// has a product code of text instead.
bool CouldBeDirectoryFrame(std::span<const std::uint8_t> frame, bool bLibraryEntry);

// Throws CNotACardError for a file that no card could be: headerFrame is the first frame of
// the image (empty for a Memory Library file, which has none), dirFrames every frame where the
// container keeps a directory entry that the file holds whole. head is the file's first bytes,
// as many as there are up to kSignatureBytes; they name what the file is instead, where that is
// known. An empty file is a card with nothing on it. file is the file itself, looked into
// further only when these say it is none.
void RefuseUnlessCard(CFile& file, const std::string& path, std::uint64_t length,
                      std::span<const std::uint8_t> head, std::span<const std::uint8_t> headerFrame,
                      std::span<const cardlayout::Frame> dirFrames);
