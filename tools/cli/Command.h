#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>

namespace CLI {
class App;
} // namespace CLI

namespace cli {

// Where a command reads a card given as "-", writes its results, and tells everything else.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// What a command does once its command line has been read into the variables it bound. CLI11
// writes into those while it parses; the action owns them, so they live as long as it does.
using Action = std::function<int(const Io& io)>;

// One command of the tool, as the registry lists it. bind adds the command's options and
// operands to its CLI11 app and returns the action that uses their values; the usage lines
// follow from both.
struct CommandSpec {
    const char* name;
    const char* description; // for the usage text; a "\n" starts a new line
    Action (*bind)(CLI::App& command);
};

// Each command's row, defined in the command's own file under commands/.
extern const CommandSpec kListCommand;
extern const CommandSpec kConvertCommand;
extern const CommandSpec kNewCommand;
extern const CommandSpec kCopyCommand;
extern const CommandSpec kMoveCommand;
extern const CommandSpec kDeleteCommand;
extern const CommandSpec kClearCommand;
extern const CommandSpec kUndeleteCommand;
extern const CommandSpec kCheckCommand;
extern const CommandSpec kExportCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kIconCommand;
extern const CommandSpec kCommentCommand;

// The commands in the order the usage lists them.
std::span<const CommandSpec* const> Commands();

} // namespace cli
