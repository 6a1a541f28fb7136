#include "cli/Command.h"

namespace cli {

namespace {

// The registry. A new command is a file of its own under commands/ holding its row, and the
// row's place here.
const CommandSpec* const kCommands[] = {
    &kListCommand,   &kConvertCommand, &kNewCommand,      &kCopyCommand,  &kMoveCommand,
    &kDeleteCommand, &kClearCommand,   &kUndeleteCommand, &kCheckCommand, &kExportCommand,
    &kImportCommand, &kIconCommand,    &kCommentCommand,
};

} // namespace

std::span<const CommandSpec* const> Commands() {
    return kCommands;
}

} // namespace cli
