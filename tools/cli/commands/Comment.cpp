// comment [--format F] CARD N [TEXT]

#include "cardfile/CardFormat.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>

namespace cli {

namespace {

// Prints the comment of one save, or sets it and writes the card back when TEXT was given.
// Printing returns early, so it works on a card of any format and never reaches WriteBack; setting
// passes two refusals first, one for the card's format and one for the text itself.
struct CommentArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
    std::optional<std::string> text;
};

int RunComment(const CommentArguments& a, const Io& io) {
    OpenedCard card(a.card, a.format, io.err);
    CMemRecord& rec = card.Save(a.nIndex);
    // Tests whether TEXT is present, not whether it has content: an empty string held in the
    // optional goes on to be set as the comment.
    if (!a.text) {
        io.out << rec.CommentText() << '\n';
        return kExitDone;
    }
    // Refused before anything is written: a comment set where the file keeps none would be lost
    // on the write that claims to keep it.
    if (!card.card.KeepsComments()) {
        throw Refusal(card.Path() + " is a " + GetCardFormatInfo(card.card.m_nFormat).name +
                      ", which keeps no comments; only a DexDrive image does");
    }
    // An empty problem means the text is acceptable; otherwise the refusal leaves before
    // SetComment, with the record still unchanged.
    if (const std::string problem = dexdrive::CommentProblem(*a.text); !problem.empty()) {
        throw Refusal("The comment is not set: " + problem);
    }
    card.card.SetComment(rec, *a.text);
    card.WriteBack(io.out);
    return kExitDone;
}

Action BindComment(CLI::App& command) {
    auto a = std::make_shared<CommentArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    AddOptionalOperand(command, "TEXT", a->text,
                       "the new comment; without it the comment is printed");
    return [a](const Io& io) { return RunComment(*a, io); };
}

} // namespace

const CommandSpec kCommentCommand = {"comment", "prints or sets the comment of save N of CARD",
                                     BindComment};

} // namespace cli
