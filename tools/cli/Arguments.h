#pragma once

#include "cardfile/CardFormat.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

// The options and operands the commands share, each read and checked the same way everywhere.
namespace cli {

// A file operand of "-" stands for standard input or output where the command says so.
inline constexpr const char kStandardStream[] = "-";

inline bool IsStandardStream(const std::string& operand) {
    return operand == kStandardStream;
}

// The format names the command line takes, in the format table's order, joined by ", " and the
// last two by lastJoin: FormatNames(" or ") gives "mcd, mem, mlb, mc, gme or ddf".
std::string FormatNames(const char* lastJoin);

// "--format mem" or "--format=MEM"; of several, the last one counts.
void AddFormatOption(CLI::App& command, const std::string& name, std::optional<CardFormat>& format);

// Whether a file operand may be "-": the command reads it from standard input or writes it to
// standard output. Elsewhere "-" is refused, so that it never names a file by accident.
enum class Dash { Refused, Stream };

void AddFileOperand(CLI::App& command, const std::string& name, std::string& path,
                    Dash dash = Dash::Refused);

// One or more file operands, shown in the usage as shownAs ("SRC... DST").
void AddFileOperands(CLI::App& command, const std::string& name, const std::string& shownAs,
                     std::vector<std::string>& paths, Dash dash = Dash::Refused);

// An operand that may be left out, last on the line: shown in brackets, and not missing when
// absent.
void AddOptionalOperand(CLI::App& command, const std::string& name,
                        std::optional<std::string>& value, const std::string& description);
bool IsOptionalOperand(const CLI::Option& opt);

// N, a save's index as list prints it.
void AddIndexOperand(CLI::App& command, int& nIndex);

// "copy needs SRC, N and DST", and "; N and DST are missing" after it when some were given:
// names are the command's operands in their order and nGiven how many stood on the line.
std::string MissingOperands(const std::string& command, const std::vector<std::string>& names,
                            std::size_t nGiven);

// "A", "A and B", "A, B and C".
std::string JoinedList(const std::vector<std::string>& words);

// path with dottedExtension on the end when it has no "." anywhere.
std::string WithExtension(const std::string& path, const char* dottedExtension);

} // namespace cli
