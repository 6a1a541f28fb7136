#pragma once

#include "card/CardLayout.h"

#include <cstddef>
#include <string>
#include <string_view>

// The container of a card file. The codes are stored and compared as plain ints, in the order
// the card-type dialog lists them.
using CardFormat = int;

inline constexpr CardFormat kFormatMCD = 0; // Bleem memory file
inline constexpr CardFormat kFormatMEM = 1; // Virtual Game Station memory file
inline constexpr CardFormat kFormatMLB = 2; // Memory Library file (entries, no image)
inline constexpr CardFormat kFormatMC = 3;  // plain memory card image
inline constexpr CardFormat kFormatGME = 4; // DexDrive image
inline constexpr CardFormat kFormatDDF = 5; // DataDeck image
inline constexpr int kFormatCount = 6;

struct CardFormatInfo {
    CardFormat code;
    const char* label;        // "MCD"
    std::size_t headerSize;   // bytes before the card image (0 for the Memory Library)
    const char* openExtLower; // the two extensions Open recognises, compared exactly
    const char* openExtUpper;
    const char* writerExtension;  // appended by the writer, after a ".", to a path with no "."
    const char* newExtension;     // appended by New to a path with no "."
    const char* convertExtension; // appended by Convert to a path with no "."
    const char* filter;           // Open, the save prompt and Convert
    const char* newFilter;        // New
};

inline constexpr std::size_t kMemHeaderSize = 64;
inline constexpr std::size_t kGmeHeaderSize = 3904;

// A Memory Library file is a run of entries, one per save: the directory frame, a gap of one
// frame that is never written, then the block.
inline constexpr std::size_t kMlbFrameOffset = 0;
inline constexpr std::size_t kMlbBlockOffset = 2 * cardlayout::kFrameSize;
inline constexpr std::size_t kMlbEntrySize = kMlbBlockOffset + cardlayout::kBlockSize;
static_assert(kMlbEntrySize == 8448);

// Bytes before the card image in a file of that container, from the format table; an unknown
// code reads as a bare image.
std::size_t ImageHeaderSize(CardFormat code);

inline constexpr const char kAllFilesFilter[] = "All Files (*.*) |*.*|";
inline constexpr const char kAllSupportFilter[] = "All Support Files|*.mcd;*.mem;*.mc;*.gme;*.mlb|";

bool IsCardFormat(int code);

// The row of a format code; the code must be one of the six.
const CardFormatInfo& GetCardFormatInfo(CardFormat code);

// The format Open gives a file by its extension (the text after the last "." of the file
// name): an exact, case-sensitive match against both forms of each row, kFormatMCD otherwise.
CardFormat CardFormatFromExtension(std::string_view ext);

// The extension of a path's file name as Open sees it: the text after its last ".", empty when
// the file name has none.
std::string FileExtension(std::string_view path);

// Extensions are appended only to a path with no "." anywhere in it, folders included.
bool PathHasNoDot(std::string_view path);

// The file a writer of the format writes for a path: the path itself, or the path with "." and
// the writer's extension when it has no "." anywhere.
std::string WriterTargetPath(std::string path, CardFormat format);

// The name used on the command line and in JSON output ("mcd", ...), and back.
std::string FormatName(CardFormat code);
bool ParseFormatName(std::string_view name, CardFormat& code);
