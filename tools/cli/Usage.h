#pragma once

#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

// The usage texts, made from the commands as they were bound: what a command takes is said
// once, by the options and operands it adds.
namespace cli {

inline constexpr const char kProgram[] = "quillbox-card";

// "list [--format F] [--json] CARD": the options, then the operands, each in the order they
// were added.
std::string Synopsis(const CLI::App& command);

// The operands as the usage names them, in their order; a list of operands shown as "SRC... DST"
// gives SRC and DST.
std::vector<std::string> OperandNames(const CLI::App& command);

// Every command's synopsis and description, then the notes and the exit status.
std::string WholeUsage(std::span<const CLI::App* const> commands);

// The same for one command: its synopsis, its description and the notes that concern it.
std::string CommandUsage(const CLI::App& command);

} // namespace cli
