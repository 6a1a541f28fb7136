// list [--format F] [--json] CARD

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/RunCli.h"
#include "cli/SaveListing.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Reads a card from a file or standard input and lists its saves as text or JSON, without writing
// to the card. The load note goes to io.err, so io.out carries the listing alone and can be
// parsed.
struct ListArguments {
    std::optional<CardFormat> format;
    bool json = false;
    std::string card;
};

int RunList(const ListArguments& a, const Io& io) {
    const ReadCard card(a.card, a.format, io.in);
    card.TellLoadNote(io.err);
    if (a.json) {
        // The format reported is the one the card was read in, not a.format, which is empty when
        // --format was not given.
        WriteSaveListJson(card.card, a.card, card.card.m_nFormat, io.out);
    } else {
        WriteSaveList(card.card, io.out);
    }
    return kExitDone;
}

Action BindList(CLI::App& command) {
    auto a = std::make_shared<ListArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--json", a->json);
    AddFileOperand(command, "CARD", a->card, Dash::Stream);
    return [a](const Io& io) { return RunList(*a, io); };
}

} // namespace

const CommandSpec kListCommand = {"list", "the saves of CARD, one per line, or as JSON with --json",
                                  BindList};

} // namespace cli
