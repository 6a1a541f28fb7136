// undelete [--format F] CARD N

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Restores one deleted save on a card: binding ties the operands to a shared struct, and the
// returned action later opens the card, undeletes the save and writes the card back.
struct UndeleteArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
};

int RunUndelete(const UndeleteArguments& a, const Io& io) {
    OpenedCard card(a.card, a.format, io.err);
    card.Save(a.nIndex);
    const UndeleteResult result = card.card.Undelete(a.nIndex);
    // Throwing here skips WriteBack, so a refused undelete never reaches the output step.
    if (!result.IsRestored()) {
        throw Refusal(UndeleteRefusal(result));
    }
    card.WriteBack(io.out);
    return kExitDone;
}

Action BindUndelete(CLI::App& command) {
    // Shared ownership keeps these fields alive after this function returns, since parsing fills
    // them later and the action's captured copy reads them.
    auto a = std::make_shared<UndeleteArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    return [a](const Io& io) { return RunUndelete(*a, io); };
}

} // namespace

const CommandSpec kUndeleteCommand = {
    "undelete",
    "restores save N of CARD, which the console deleted, when every block it needs\n"
    "is still free",
    BindUndelete};

} // namespace cli
