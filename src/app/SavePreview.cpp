// The preview frame at the top right of the main window: the icon of the current slot's focused
// save, enlarged. It is drawn on every paint and on every change in either list, straight onto
// the window; nothing of it is kept between drawings.
#include "app/CQuillboxDlg.h"

#include "res/Resource.h"

namespace {

// The picture goes inside the frame control's border, 2 pixels in on every side. Taken anew for
// every drawing, so the picture follows the frame wherever the window has put it.
CRect PreviewRect(IDialogHost& host) {
    CRect rect = host.GetDlgItem(IDC_PREVIEW)->GetWindowRect();
    rect.left += 2;
    rect.top += 2;
    rect.right -= 2;
    rect.bottom -= 2;
    return rect;
}

} // namespace

void CQuillboxDlg::OnPaint() {
    // The host has begun the paint and erased what it covers; the controls paint themselves.
    if (m_pCurList != nullptr) {
        DrawSavePreview();
    }
}

void CQuillboxDlg::OnItemchangedList(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
    // Whichever list changed, the frame shows the current slot's save: a change in the hidden
    // list redraws the same picture.
    DrawSavePreview();
    *pResult = 0;
}

void CQuillboxDlg::DrawSavePreview() {
    // A card that has never had a current record, a blank one or one loaded without saves, is
    // not previewed even once saves have been copied onto it. These checks also keep the
    // preview off the fresh card that Open holds while its file dialog is up.
    if (m_pCurList == nullptr || m_pCurCard == nullptr || m_pCurCard->m_pCurRecord == nullptr ||
        m_pCurCard->m_records.empty()) {
        return;
    }
    int nItem = GetFocusedItem();
    if (nItem == -1) {
        nItem = 0;
    }
    const auto pDC = m_pHost->GetClientDC();
    const CRect rect = PreviewRect(*m_pHost);
    if (CMemRecord* pRecord = m_pCurCard->LiveRecord(nItem)) {
        m_pCurCard->m_pCurRecord = pRecord;
        pRecord->DrawIcon(pDC.get(), rect);
        return;
    }
    // No save stands at that entry, as when every entry has been deleted: the search ends on
    // the card's last record, as a walk over all of them would, but a deleted save is never
    // shown. The frame is emptied so that the save that was there before does not linger.
    m_pCurCard->m_pCurRecord = m_pCurCard->m_records.back().get();
    pDC->EraseRect(rect);
}
