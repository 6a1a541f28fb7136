// icon [--format F] [--scale K] [--force] CARD N FILE

#include "card/IconStrip.h"
#include "cardfile/SingleSave.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/IconPng.h"
#include "cli/RunCli.h"
#include "platform/CFile.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

// Turns the icon frames of one save into a PNG, written to a file or onto io.out. The scale is
// checked while the options are parsed, so RunIcon uses it without a test of its own; the output
// is then checked before the card is opened.
struct IconArguments {
    std::optional<CardFormat> format;
    int nScale = 1;
    bool force = false;
    std::string card;
    int nIndex = 0;
    std::string file;
};

// Throws its own UsageError: CLI11 would put the option's name before the text.
CLI::Validator ScaleCheck() {
    return CLI::Validator(
        [](std::string& value) {
            int n = 0;
            // Two kinds of bad value share one message: "abc" does not convert at all, while "0"
            // converts and then fails n < 1. The range is tested only after a successful
            // conversion.
            const bool bNumber = CLI::detail::lexical_cast(value, n);
            if (!bNumber || n < 1 || n > iconstrip::kMaxScale) {
                throw UsageError("--scale takes a whole number from 1 to " +
                                 std::to_string(iconstrip::kMaxScale) + ", not '" + value + "'");
            }
            // To CLI11 an empty string from a validator means the value is accepted; a bad value
            // leaves by the exception instead.
            return std::string();
        },
        "");
}

int RunIcon(const IconArguments& a, const Io& io) {
    if (IsStandardStream(a.file)) {
        RefuseTerminalOutput(io.out);
        OpenedCard card(a.card, a.format, io.err);
        const CMemRecord& save = card.Save(a.nIndex);
        WriteStandardOutput(
            EncodePng(iconstrip::Make(save, a.nScale), iconstrip::Alpha(save, a.nScale)), io.out);
        return kExitDone;
    }
    const std::string path = WithSingleSaveExtension(a.file, ".png");
    if (!a.force && CFile::Exists(path)) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    OpenedCard card(a.card, a.format, io.err);
    // save refers to a record reached through card, so card has to outlive the encoding. The strip
    // and its alpha are made from the same save at the same scale, so that they match.
    const CMemRecord& save = card.Save(a.nIndex);
    WritePng(iconstrip::Make(save, a.nScale), iconstrip::Alpha(save, a.nScale), path, true);
    io.out << path << '\n';
    return kExitDone;
}

Action BindIcon(CLI::App& command) {
    auto a = std::make_shared<IconArguments>();
    AddFormatOption(command, "--format", a->format);
    // With TakeLast a repeated option is no error: "--scale 2 --scale 3" gives 3. Without the
    // option nScale stays 1.
    command.add_option("--scale", a->nScale)
        ->type_name("K")
        ->check(ScaleCheck())
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "FILE", a->file, Dash::Stream);
    return [a](const Io& io) { return RunIcon(*a, io); };
}

} // namespace

const CommandSpec kIconCommand = {
    "icon",
    "writes the icon frames of save N of CARD side by side into FILE as a PNG,\n"
    "each pixel repeated K times across and down",
    BindIcon};

} // namespace cli
