// copy [--from F] [--to F] SRC N DST, and move, the same

#include "cardfile/SaveTransfer.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"
#include "platform/CFileException.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace cli {

namespace {

struct TransferArguments {
    std::optional<CardFormat> from;
    std::optional<CardFormat> to;
    std::string src;
    int nIndex = 0;
    std::string dst;
};

int RunTransfer(const TransferArguments& a, bool bMove, const Io& io) {
    // Both cards are locked at once, so that two moves between the same two cards in opposite
    // directions take turns rather than wait for each other.
    const CCardFileLock lock({OpenedCard::LockPath(a.src), OpenedCard::LockPath(a.dst)});
    OpenedCard source(a.src, a.from, lock, io.err);
    OpenedCard target(a.dst, a.to, lock, io.err);

    // The window's checks in the window's order: a full target before the save is looked for.
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(target.card)) {
        throw Refusal(pszRefusal);
    }
    const CMemRecord& save = source.Save(a.nIndex);
    if (const char* pszRefusal = savetransfer::RefusalOfSave(target.card, save)) {
        throw Refusal(pszRefusal);
    }
    // What the target's container would drop at its next write is refused before anything is
    // written. The window asks whether to restore a save the console deleted; a script restores
    // it with undelete.
    if (const std::string why = savetransfer::RefusalOfContainer(target.card, save, false,
                                                                 "restore it first with undelete");
        !why.empty()) {
        throw Refusal(why);
    }

    target.card.AppendCopy(save, target.card.CountLiveRecords());
    target.WriteBack(io.out);
    if (bMove) {
        // Only once the target, read back from its file, holds the save does the source let go
        // of it: a failure from here on leaves the save on both cards, never on neither.
        CMemCard written;
        written.Open(target.card.m_strFileName, target.card.m_nFormat);
        if (!written.HoldsCopyOf(save)) {
            throw CFileException(a.dst, "check",
                                 "read back, it does not hold the save; " + a.src + " keeps it");
        }
        source.card.DeleteRecord(a.nIndex);
        source.WriteBack(io.out);
    }
    return kExitDone;
}

Action BindTransfer(CLI::App& command, bool bMove) {
    auto a = std::make_shared<TransferArguments>();
    AddFormatOption(command, "--from", a->from);
    AddFormatOption(command, "--to", a->to);
    AddFileOperand(command, "SRC", a->src);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "DST", a->dst);
    return [a, bMove](const Io& io) { return RunTransfer(*a, bMove, io); };
}

Action BindCopy(CLI::App& command) {
    return BindTransfer(command, false);
}

Action BindMove(CLI::App& command) {
    return BindTransfer(command, true);
}

} // namespace

const CommandSpec kCopyCommand = {
    "copy",
    "copies save N of SRC onto the card DST, unless DST is full or holds the same\n"
    "save (product code and save id)",
    BindCopy};

const CommandSpec kMoveCommand = {
    "move", "as copy, then deletes save N from SRC; DST is written first, SRC after it", BindMove};

} // namespace cli
