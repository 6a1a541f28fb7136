// clear [--format F] CARD

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

struct ClearArguments {
    std::optional<CardFormat> format;
    std::string card;
};

int RunClear(const ClearArguments& a, const Io& io) {
    OpenedCard card(a.card, a.format, io.err);
    // As the window's Clear on an empty list: nothing to do, and nothing is written.
    if (card.card.CountLiveRecords() == 0) {
        return kExitDone;
    }
    card.card.DeleteAllRecords();
    card.WriteBack(io.out);
    return kExitDone;
}

Action BindClear(CLI::App& command) {
    auto a = std::make_shared<ClearArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    return [a](const Io& io) { return RunClear(*a, io); };
}

} // namespace

const CommandSpec kClearCommand = {"clear", "deletes every save of CARD", BindClear};

} // namespace cli
