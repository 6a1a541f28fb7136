// export [--format F] [--force] CARD N FILE

#include "cardfile/SingleSave.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"
#include "platform/CFile.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Writes one save of a card as a single save, into a file or onto io.out. Both ways refuse what
// they can before the card is opened: a terminal as output, or an existing file without --force.
struct ExportArguments {
    std::optional<CardFormat> format;
    bool force = false;
    std::string card;
    int nIndex = 0;
    std::string file;
};

int RunExport(const ExportArguments& a, const Io& io) {
    if (IsStandardStream(a.file)) {
        RefuseTerminalOutput(io.out);
        OpenedCard card(a.card, a.format, io.err);
        WriteStandardOutput(McsBytes(card.Save(a.nIndex)), io.out);
        return kExitDone;
    }
    // The extension is settled before the existence test, so the path tested, the path written and
    // the path printed are the same. When the save itself goes to io.out no path is printed, as it
    // would mix with the bytes.
    const std::string path = WithSingleSaveExtension(a.file, kMcsExtension);
    if (!a.force && CFile::Exists(path)) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    OpenedCard card(a.card, a.format, io.err);
    WriteMcs(card.Save(a.nIndex), path, true);
    io.out << path << '\n';
    return kExitDone;
}

Action BindExport(CLI::App& command) {
    auto a = std::make_shared<ExportArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "FILE", a->file, Dash::Stream);
    return [a](const Io& io) { return RunExport(*a, io); };
}

} // namespace

const CommandSpec kExportCommand = {
    "export", "writes save N of CARD into FILE as a single save (.mcs)", BindExport};

} // namespace cli
