#include "app/CQuillboxDlg.h"

void CQuillboxDlg::OnDeleteSave() {
    if (m_pCurList == nullptr || m_pCurList->GetItemCount() <= 0) {
        return;
    }
    // The focused entry, which the keyboard may have moved away from the selected one: it is
    // the entry the user last acted on.
    const int nItem = GetFocusedItem();
    if (nItem != -1) {
        m_pCurList->DeleteItem(nItem);
    }
    if (m_pCurCard != nullptr) {
        m_pCurCard->DeleteRecord(nItem);
        // Also when nothing was focused, which removes nothing: the user pressed Delete on this
        // card, and closing it asks about it.
        m_pCurCard->m_bModified = 1;
    }
}

void CQuillboxDlg::OnClearCard() {
    if (m_pCurList == nullptr || m_pCurList->GetItemCount() < 1) {
        return;
    }
    m_pCurList->DeleteAllItems();
    // Until the next slot switch, Open or New, no command has a list to start from.
    m_pCurList = nullptr;
    if (m_pCurCard != nullptr) {
        m_pCurCard->DeleteAllRecords();
    }
}
