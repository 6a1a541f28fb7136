#include "app/CQuillboxDlg.h"

#include "cardfile/SaveTransfer.h"
#include "commands/SaveListEntry.h"
#include "platform/WinTypes.h"

bool CQuillboxDlg::CopySelectedSave(int& nSource, bool bMove) {
    if (m_pCurList == nullptr || m_pCurList->GetItemCount() < 1 || m_pCurCard == nullptr) {
        return false;
    }
    // The target is checked before the selection: a user who has not picked a save yet still
    // learns that the other slot cannot take one.
    CCardSlot& target = OtherSlot();
    if (!target.m_pCard) {
        m_pHost->AfxMessageBox(target.GetNoFileMessage(), MB_OK);
        return false;
    }
    CMemCard& targetCard = *target.m_pCard;
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(targetCard)) {
        m_pHost->AfxMessageBox(pszRefusal, MB_OK);
        return false;
    }

    const int s = m_pCurList->GetNextItem(-1, LVNI_SELECTED);
    const CMemRecord* pSource = m_pCurCard->LiveRecord(s);
    if (pSource == nullptr) {
        return false;
    }
    if (const char* pszRefusal = savetransfer::RefusalOfSave(targetCard, *pSource)) {
        m_pHost->AfxMessageBox(pszRefusal, MB_OK);
        return false;
    }
    // A save the target's container would drop at its next write is refused now, before any
    // card changes: otherwise a Move would take it off its source and onto nothing.
    if (const std::string why = savetransfer::RefusalOfContainer(targetCard, *pSource, true);
        !why.empty()) {
        m_pHost->AfxMessageBox(why, MB_OK);
        return false;
    }
    // Asked only once the target is known to take the save, so that a save restored for the
    // copy is then copied.
    if (!targetCard.Keeps(*pSource) && !OfferRestoreForLibrary(s, bMove)) {
        return false;
    }

    const int nItem = target.m_list.GetItemCount();
    targetCard.AppendCopy(*pSource, nItem);
    PutSaveEntry(target, nItem, *pSource);
    nSource = s;
    return true;
}

void CQuillboxDlg::OnCopySave() {
    int nSource = -1;
    CopySelectedSave(nSource, false);
}

void CQuillboxDlg::OnMoveSave() {
    int nSource = -1;
    if (!CopySelectedSave(nSource, true)) {
        return;
    }
    // The copy is in place before the source goes, and nothing between can fail: the save is
    // never on neither card.
    m_pCurList->DeleteItem(nSource);
    m_pCurCard->DeleteRecord(nSource);
}

void CQuillboxDlg::OnDblclkList(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
    OnCopySave();
    *pResult = 0;
}
