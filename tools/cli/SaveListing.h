#pragma once

#include "cardfile/CMemCard.h"
#include "cardfile/CardCheck.h"
#include "platform/CBitmap.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Bytes 0x20 to 0x7E as they are, every other byte (and the backslash, so that the result
// reads back unambiguously) as \xNN: titles hold raw Shift-JIS leftovers that would otherwise
// reach the terminal as control sequences.
std::string TerminalText(std::string_view bytes);

// A quoted JSON string carrying each byte as the code point of the same value, so that byte
// 0xE9 becomes U+00E9, encoded as UTF-8.
std::string JsonBytes(std::string_view bytes);

// A quoted JSON string for a path: as it stands when it is valid UTF-8 (the usual case on
// Linux), else byte by byte as JsonBytes does.
std::string JsonPath(std::string_view path);

// Every pixel as RRGGBB in lower-case hex, rows top to bottom, each left to right.
std::string IconHex(const CBitmap& icon);

// One line per save not marked deleted, in record order: index, position, product code,
// save identifier and the title as the console shows it (UTF-8 text, no control characters),
// and "(deleted on the console)" after the title of a save the console deleted.
void WriteSaveList(const CMemCard& card, std::ostream& out);

// The same saves as one JSON object on one line, with the file and format they came from, and,
// where the loader found them, the format the file's name gave ("named_format") when its content
// overruled it, and the bytes a short file lacks ("missing_bytes"). Each save has "title", the
// ASCII title byte by byte as JsonBytes writes it, and after it "title_text", the title as the
// console shows it; "deleted" says whether the console deleted the save.
void WriteSaveListJson(const CMemCard& card, std::string_view file, CardFormat format,
                       std::ostream& out);

// One line per finding of a card check, "where: what"; a clean card gets "no problems found".
void WriteFindings(const std::vector<cardcheck::Finding>& findings, std::ostream& out);

// The findings as one JSON object on one line: the file, its format, and per finding its kind,
// position (-1 for the whole file), text and whether a save would change it.
void WriteFindingsJson(const std::vector<cardcheck::Finding>& findings, std::string_view file,
                       CardFormat format, std::ostream& out);

} // namespace cli
