#pragma once

#include "card/CMemRecord.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// One save in a file of its own, outside any card. Three forms are read, told apart by the
// file's extension, in any case:
//  - ".mcs": the save's directory frame (128 bytes), then each of its blocks (8192 bytes);
//  - ".psv": a 0x84-byte header naming the save, then its blocks;
//  - anything else: the blocks alone, the save named by the file's name.
// Only ".mcs" is written.
//
// A save that runs over several blocks keeps its first frame alone in a file: the frames of
// its further blocks say nothing but their place in the chain, and are made anew on reading,
// as a console makes them (middle, then last, state of the first block's life; links to the
// next block; a correct check byte). The first frame's size field says how many blocks the
// file holds. Where it names fewer, the file's blocks count when the first frame links on to a
// further block, and the size field is made to name them (a card would otherwise drop the rest
// on its next read); a first frame that ends the save at itself is refused. A .psv file with
// more whole blocks behind its start than its header gives is refused too.
//
// A save is named, on a card, by 20 characters from frame byte 0x0A on: a region ("BA", "BE"
// or "BI"), the 10-character product code and a save identifier of up to 8 characters, as in
// "BASLUS-01040VAG1". The product code field (0x0C) leaves the region out.

inline constexpr char kMcsExtension[] = ".mcs";
inline constexpr char kPsvExtension[] = ".psv";

// The .psv header: a magic, a platform word (1 for a PlayStation save), the size of the save's
// blocks and where they start, and the save's 20-character name.
inline constexpr std::size_t kPsvHeaderSize = 0x84;
inline constexpr std::size_t kPsvPlatformOffset = 0x3C;
inline constexpr std::size_t kPsvSaveSizeOffset = 0x40;
inline constexpr std::size_t kPsvDataOffsetOffset = 0x44;
inline constexpr std::size_t kPsvNameOffset = 0x64;
inline constexpr std::size_t kConsoleNameLength = 20;
static_assert(kPsvNameOffset + kConsoleNameLength <= kPsvHeaderSize);

// Reads the save that the file path names, as the form its extension gives, into a decoded
// record of all its blocks (list position 0, block i read from place i). Every length and
// offset is checked before it is used; a file that is short, too long, not of its form or
// holds no save throws CFileException naming the file and what is wrong with it.
std::unique_ptr<CMemRecord> ReadSingleSave(const std::string& path);

// Writes every block of rec into path as a .mcs file, the name taken as given: the first frame
// with its size field set to the blocks written (and its check byte changed by as much), then
// the blocks. The file is replaced only once complete; an existing file is refused unless
// bOverwrite. Throws CFileException.
void WriteMcs(const CMemRecord& rec, const std::string& path, bool bOverwrite);

// What rec's .mcs file holds, byte for byte.
std::vector<std::uint8_t> McsBytes(const CMemRecord& rec);

// The console's name of the save ("BASLUS-01040VAG1"), from its first frame, with every byte
// that has no place in a file name (controls, "/", "\", anything outside ASCII) as "_"; the
// product code and save identifier alone when the frame has no region. For a file name to
// offer.
std::string ConsoleFileName(const CMemRecord& rec);

// path with dottedExtension put on the end unless it already ends in it, in any case: a
// single-save file is read back by its extension, so it must carry the one of its form.
std::string WithSingleSaveExtension(const std::string& path, std::string_view dottedExtension);
