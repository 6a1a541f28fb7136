// check [--format F] [--json] CARD

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/RunCli.h"
#include "cli/SaveListing.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Binds the check command's options and, once the returned action is run, checks one card and
// writes the findings to io.out as lines or as JSON. The exit status follows from the findings
// alone; the note that the content overrules the name goes to io.err and leaves the status as it
// is.
struct CheckArguments {
    std::optional<CardFormat> format;
    bool json = false;
    std::string card;
};

cardcheck::CheckedFile CheckOperand(const CheckArguments& a, std::istream& in) {
    if (!IsStandardStream(a.card)) {
        return cardcheck::CheckCardFile(a.card, a.format);
    }
    // CheckCardFile takes a path, so standard input is checked through a copy, which has to stay
    // in scope until the check has returned.
    const StandardInputCopy copy(in);
    try {
        cardcheck::CheckedFile checked = cardcheck::CheckCardFile(copy.Path(), a.format);
        // Standard input has no name for its content to overrule.
        checked.namedFormat.reset();
        return checked;
    } catch (const CFileException& e) {
        throw AsStandardInput(e);
    }
}

int RunCheck(const CheckArguments& a, const Io& io) {
    const cardcheck::CheckedFile checked = CheckOperand(a, io.in);
    if (checked.namedFormat) {
        io.err << ContentOverrulesNameNote(a.card, *checked.namedFormat, checked.format) << '\n';
    }
    if (a.json) {
        WriteFindingsJson(checked.findings, a.card, checked.format, io.out);
    } else {
        WriteFindings(checked.findings, io.out);
    }
    return checked.findings.empty() ? kExitDone : kExitRefused;
}

Action BindCheck(CLI::App& command) {
    // The options are parsed into these fields after this function has returned, so the arguments
    // live on the heap and the returned action shares their ownership.
    auto a = std::make_shared<CheckArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--json", a->json);
    AddFileOperand(command, "CARD", a->card, Dash::Stream);
    return [a](const Io& io) { return RunCheck(*a, io); };
}

} // namespace

const CommandSpec kCheckCommand = {
    "check",
    "reports what is wrong with CARD, one line each: check bytes, chains, blocks\n"
    "claimed twice or by nobody, size fields, the DexDrive header, the file's length;\n"
    "exit 1 when it finds anything",
    BindCheck};

} // namespace cli
