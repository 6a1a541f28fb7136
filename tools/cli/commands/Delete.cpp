// delete [--format F] CARD N

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Deletes one save from a card and writes the card back; an exception from opening the card or
// looking up the save ends the command before WriteBack.
struct DeleteArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
};

int RunDelete(const DeleteArguments& a, const Io& io) {
    OpenedCard card(a.card, a.format, io.err);
    // The record itself is not needed: the lookup comes first so that an N it refuses never
    // reaches DeleteRecord.
    card.Save(a.nIndex);
    card.card.DeleteRecord(a.nIndex);
    card.WriteBack(io.out);
    return kExitDone;
}

Action BindDelete(CLI::App& command) {
    auto a = std::make_shared<DeleteArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    return [a](const Io& io) { return RunDelete(*a, io); };
}

} // namespace

const CommandSpec kDeleteCommand = {"delete", "deletes save N of CARD", BindDelete};

} // namespace cli
