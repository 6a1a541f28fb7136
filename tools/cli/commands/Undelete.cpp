// undelete [--format F] CARD N

#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string_view>

namespace cli {

namespace {

struct UndeleteArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
};

// The refusal with each save named by the title its list entry shows. The result carries the
// titles' ASCII forms, which a kana or kanji title does not survive; the saves on the card give
// the shown ones.
std::string RefusalText(const CMemCard& card, const CMemRecord& save, UndeleteResult result) {
    result.strTitle = save.TitleText();
    if (result.outcome == UndeleteResult::Outcome::BlockTaken) {
        for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
            for (int b = 0; b < rec->BlockCount(); ++b) {
                if (rec->BlockSlot(b) == result.nBlock) {
                    result.strHolderTitle = rec->TitleText();
                }
            }
        }
    }
    return UndeleteRefusal(result, [](std::string_view shown) { return std::string(shown); });
}

int RunUndelete(const UndeleteArguments& a, const Io& io) {
    OpenedCard card(a.card, a.format);
    const CMemRecord& save = card.Save(a.nIndex);
    const UndeleteResult result = card.card.Undelete(a.nIndex);
    if (!result.IsRestored()) {
        throw Refusal(RefusalText(card.card, save, result));
    }
    card.WriteBack(io.out);
    return kExitDone;
}

Action BindUndelete(CLI::App& command) {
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
