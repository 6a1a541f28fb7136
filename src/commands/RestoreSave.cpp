/*
 * Brings saves the console deleted back into use on the current card, by direct command or as an
 * offer made when a copy, move or convert would otherwise lose them. Each restore goes through the
 * card's Undelete, and the list entry is then shown anew from the record. The two offers return
 * whether the calling command may go on, so false ends a copy, move or convert before anything is
 * written to its target.
 */
#include "app/CQuillboxDlg.h"

#include "cardfile/Undelete.h"
#include "commands/SaveListEntry.h"
#include "platform/WinTypes.h"

#include <string>

namespace {

std::string LibraryNote(int nSaves) {
    return nSaves == 1 ? "1 save on this card was deleted on the console"
                       : std::to_string(nSaves) + " saves on this card were deleted on the console";
}

} // namespace

// The current card and list must be set and nItem must name a live record; the callers here see to
// that. A refusal is shown to the user and leaves the entry as it was.
bool CQuillboxDlg::RestoreSave(int nItem) {
    const UndeleteResult result = m_pCurCard->Undelete(nItem);
    if (!result.IsRestored()) {
        m_pHost->AfxMessageBox(UndeleteRefusal(result), MB_OK);
        return false;
    }
    ShowSaveState(*m_pCurList, nItem, *m_pCurCard->LiveRecord(nItem));
    return true;
}

void CQuillboxDlg::OnPopupRestore() {
    const int nItem = GetFocusedItem();
    if (nItem == -1 || m_pCurCard == nullptr) {
        return;
    }
    // The menu offers Restore only for a save the console deleted; a command that comes anyway
    // for another has nothing to restore.
    const CMemRecord* pSave = m_pCurCard->LiveRecord(nItem);
    if (pSave == nullptr || !pSave->IsConsoleDeleted()) {
        return;
    }
    RestoreSave(nItem);
}

bool CQuillboxDlg::OfferRestoreForLibrary(int nItem, bool bMove) {
    const CMemRecord& save = *m_pCurCard->LiveRecord(nItem);
    const std::string text =
        "\"" + save.TitleText() +
        "\" was deleted on the console, and a Memory Library file keeps only saves in use.\n\n" +
        (bMove ? "Restore it on this card first, then move it?"
               : "Restore it on this card first, then copy it?");
    if (m_pHost->AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    return RestoreSave(nItem);
}

bool CQuillboxDlg::OfferRestoreAllForLibrary() {
    const int nDeleted = m_pCurCard->CountConsoleDeleted();
    const bool bOne = nDeleted == 1;
    const std::string text = LibraryNote(nDeleted) +
                             ", and a Memory Library file keeps only saves in use.\n\n" +
                             (bOne ? "Yes: restore it on this card first, then convert.\n"
                                     "No: convert without it.\n"
                                   : "Yes: restore them on this card first, then convert.\n"
                                     "No: convert without them.\n") +
                             "Cancel: do not convert.";
    const int nAnswer = m_pHost->AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
    // No still lets the convert go on, just without the deleted saves; any answer other than Yes
    // or No stops it.
    if (nAnswer == IDNO) {
        return true;
    }
    if (nAnswer != IDYES) {
        return false;
    }

    std::string refusals;
    int nLeftOut = 0;
    int i = -1;
    for (const CMemRecord& rec : m_pCurCard->Listed()) {
        // Counted before the skip, so that i stays the entry's index in the list: with one save in
        // use followed by two deleted ones, Undelete gets 1 and then 2.
        ++i;
        if (!rec.IsConsoleDeleted()) {
            continue;
        }
        const UndeleteResult result = m_pCurCard->Undelete(i);
        if (result.IsRestored()) {
            ShowSaveState(*m_pCurList, i, rec);
        } else {
            refusals += UndeleteRefusal(result) + "\n";
            ++nLeftOut;
        }
    }
    if (nLeftOut == 0) {
        return true;
    }
    // Those that stay deleted would be lost on the way without a word; the user decides.
    const std::string leftOut =
        refusals + "\n" + (nLeftOut == 1 ? "Convert without it?" : "Convert without them?");
    // Saves already restored in the loop stay restored even if the user cancels here.
    return m_pHost->AfxMessageBox(leftOut, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}
