// import [--format F] CARD FILE

#include "cardfile/SaveTransfer.h"
#include "cardfile/SingleSave.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace cli {

namespace {

struct ImportArguments {
    std::optional<CardFormat> format;
    std::string card;
    std::string file;
};

int RunImport(const ImportArguments& a, const Io& io) {
    OpenedCard target(a.card, a.format, io.err);
    // Copy's checks in Copy's order: a full card is refused before the file is read.
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(target.card)) {
        throw Refusal(pszRefusal);
    }
    const std::unique_ptr<CMemRecord> save = ReadSingleSave(a.file);
    if (const char* pszRefusal = savetransfer::RefusalOfSave(target.card, *save)) {
        throw Refusal(pszRefusal);
    }
    if (const std::string why = savetransfer::RefusalOfContainer(target.card, *save);
        !why.empty()) {
        throw Refusal(why);
    }
    target.card.AppendCopy(*save, target.card.CountLiveRecords());
    target.WriteBack(io.out);
    return kExitDone;
}

Action BindImport(CLI::App& command) {
    auto a = std::make_shared<ImportArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    // A single save's form is read from its file's name, which standard input has not.
    AddFileOperand(command, "FILE", a->file);
    return [a](const Io& io) { return RunImport(*a, io); };
}

} // namespace

const CommandSpec kImportCommand = {
    "import",
    "adds the single save in FILE to CARD, unless CARD is full or holds the same\n"
    "save",
    BindImport};

} // namespace cli
