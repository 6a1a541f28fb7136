// new [--format F] [--force] CARD

#include "cardfile/CMemCard.h"
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"
#include "platform/CFile.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

struct NewArguments {
    std::optional<CardFormat> format;
    bool force = false;
    std::string card;
};

int RunNew(const NewArguments& a, const Io& io) {
    const CardFormat format = FormatToWrite(a.format, a.card);
    // The existence test comes after the extension is added, so that the file asked about is
    // the file that gets written.
    const std::string path = WithExtension(a.card, GetCardFormatInfo(format).newExtension);
    if (CFile::Exists(path) && !a.force) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    // Built complete as an empty card and only then put in the old file's place, so a failure
    // leaves that file as it was.
    CMemCard card;
    card.CreateFile(path, format);
    io.out << path << '\n';
    return kExitDone;
}

Action BindNew(CLI::App& command) {
    auto a = std::make_shared<NewArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    return [a](const Io& io) { return RunNew(*a, io); };
}

} // namespace

const CommandSpec kNewCommand = {
    "new",
    "creates CARD as an empty card file; an existing file is replaced only with\n"
    "--force",
    BindNew};

} // namespace cli
