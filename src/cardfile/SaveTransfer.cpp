/*
 * Answers whether a transfer may go ahead by questioning the cards and the save, changing neither.
 * In each check the first failing test picks the message, so the order of the tests is their
 * precedence.
 */
#include "cardfile/SaveTransfer.h"

#include "card/SaveChain.h"

#include <cstdio>

namespace savetransfer {

const char* RefusalOfTarget(const CMemCard& target) {
    return target.HasRoomFor(1) ? nullptr : kCardFullMessage;
}

const char* RefusalOfSave(const CMemCard& target, const CMemRecord& save) {
    // A target with one free block passes RefusalOfTarget, yet a save of three blocks is still
    // refused here.
    if (!target.HasRoomFor(save.BlockCount())) {
        return kCardFullMessage;
    }
    if (target.HoldsSameSave(save)) {
        return kSameSaveMessage;
    }
    return nullptr;
}

std::string RefusalOfContainer(const CMemCard& target, const CMemRecord& save, bool bRestoring,
                               const char* pszRestore) {
    if (target.Keeps(save)) {
        return {};
    }
    const std::string named = "\"" + save.TitleText() + "\"";
    // The library's own rule decides: first its half that no restore mends.
    if (!savechain::NamesItsGame(save.m_frame)) {
        return named +
               " names no game (its product code is blank), and a Memory Library file keeps "
               "only saves that name one";
    }
    if (save.IsConsoleDeleted()) {
        // Empty here does not mean the target keeps the save as it stands: the caller must restore
        // it before the transfer.
        return bRestoring ? std::string()
                          : named +
                                " was deleted on the console, and a Memory Library file "
                                "keeps only saves in use; " +
                                pszRestore;
    }
    // A byte prints as four characters, such as 0xA1, plus the ending zero, so eight are enough.
    char state[8];
    std::snprintf(state, sizeof state, "0x%02X", save.m_frame[cardlayout::kStateOffset]);
    return named + " is not marked as a save in use (its first block's state is " + state +
           ", not 0x51), and a Memory Library file keeps only saves in use";
}

const char* RefusalOfConvert(CardFormat from, CardFormat to) {
    if (to == from) {
        return kSameFormatMessage;
    }
    // A library is refused only as the source: kFormatMC to kFormatMLB returns null.
    if (from == kFormatMLB) {
        return kLibrarySourceMessage;
    }
    return nullptr;
}

} // namespace savetransfer
