#include "app/CQuillboxDlg.h"

#include "res/Resource.h"

#include <exception>
#include <string>

CQuillboxDlg::CQuillboxDlg() : CDialog(IDD_QUILLBOX_DIALOG) {}

CQuillboxDlg::~CQuillboxDlg() {
    // Cards still here are those whose save the user abandoned at exit; they go without asking.
    m_pCard1.reset();
    m_pCard2.reset();
    m_pCurCard = nullptr;
    m_pCurList = nullptr;
    m_pCurImgList = nullptr;
    // The list views showed these image lists and keep them for as long as they need them.
    if (m_imgList1) {
        m_imgList1.Detach();
    }
    if (m_imgList2) {
        m_imgList2.Detach();
    }
}

std::span<const CQuillboxDlg::MessageMapEntry> CQuillboxDlg::GetMessageMap() {
    static const MessageMapEntry kMessageMap[] = {
        {WM_NOTIFY, NM_RCLICK, IDC_LIST1, &CQuillboxDlg::OnRclickList1},
        {WM_COMMAND, 0, ID_POPUP_CUT, &CQuillboxDlg::OnPopupCut},
        {WM_COMMAND, BN_CLICKED, IDC_MEMCARD1, &CQuillboxDlg::OnMemCard1},
        {WM_COMMAND, BN_CLICKED, IDC_MEMCARD2, &CQuillboxDlg::OnMemCard2},
        {WM_DRAWITEM, 0, 0, &CQuillboxDlg::OnDrawItem},
        {WM_DESTROY, 0, 0, &CQuillboxDlg::OnDestroy},
    };
    return kMessageMap;
}

bool CQuillboxDlg::OnWndMsg(UINT message, int nCode, int nId) {
    for (const auto& entry : GetMessageMap()) {
        if (entry.message != message) {
            continue;
        }
        const bool byControl = message == WM_COMMAND || message == WM_NOTIFY;
        if (byControl && (entry.nCode != nCode || entry.nId != nId)) {
            continue;
        }
        if (const auto* pCommand = std::get_if<CommandHandler>(&entry.handler)) {
            (this->**pCommand)();
        } else if (const auto* pNotify = std::get_if<NotifyHandler>(&entry.handler)) {
            NMHDR hdr{nId, nCode};
            LRESULT result = 0;
            (this->**pNotify)(&hdr, &result);
        } else if (const auto* pDraw = std::get_if<DrawItemHandler>(&entry.handler)) {
            DRAWITEMSTRUCT dis{nId};
            (this->**pDraw)(nId, &dis);
        }
        return true;
    }
    return CDialog::OnWndMsg(message, nCode, nId);
}

void CQuillboxDlg::DoDataExchange() {
    m_radio2.Attach(m_pHost->GetButton(IDC_MEMCARD2));
    m_radio1.Attach(m_pHost->GetButton(IDC_MEMCARD1));
    m_list2.Attach(m_pHost->GetListView(IDC_LIST2));
    m_list1.Attach(m_pHost->GetListView(IDC_LIST1));
}

bool CQuillboxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SwitchSlot(m_nCurSlot);
    return true;
}

void CQuillboxDlg::SwitchSlot(int nSlot) {
    m_nCurSlot = nSlot;
    // Both lists share list 1009's place, whichever of them is shown.
    const CRect rect = m_list1.GetWindowRect();
    const bool bFirst = nSlot == 0;
    CButton& otherRadio = bFirst ? m_radio2 : m_radio1;
    CListCtrl& otherList = bFirst ? m_list2 : m_list1;
    CButton& radio = bFirst ? m_radio1 : m_radio2;
    CListCtrl& list = bFirst ? m_list1 : m_list2;

    otherRadio.SetCheck(BST_UNCHECKED);
    otherList.MoveWindow(rect);
    otherList.ShowWindow(SW_HIDE);
    radio.SetCheck(BST_CHECKED);
    list.MoveWindow(rect);
    list.ShowWindow(SW_SHOW);
    m_pCurCard = bFirst ? m_pCard1.get() : m_pCard2.get();
    m_pCurList = &list;
    m_pCurImgList = bFirst ? &m_imgList1 : &m_imgList2;

    std::string strName;
    std::string strCount;
    if (m_pCurCard != nullptr) {
        strName = m_pCurCard->m_strFileName;
        strCount = std::to_string(m_pCurList->GetItemCount());
    }
    m_pHost->SetDlgItemText(IDC_FILENAME, strName);
    m_pHost->SetDlgItemText(IDC_BLOCKCOUNT, strCount);
}

int CQuillboxDlg::GetFocusedItem() const {
    return m_pCurList != nullptr ? m_pCurList->GetNextItem(-1, LVNI_FOCUSED) : -1;
}

void CQuillboxDlg::OnMemCard1() {
    SwitchSlot(0);
}

void CQuillboxDlg::OnMemCard2() {
    SwitchSlot(1);
}

void CQuillboxDlg::OnRclickList1(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
    if (GetFocusedItem() == -1) {
        return;
    }
    const CPoint pt = m_pHost->GetCursorPos();
    const int nCommand =
        m_pHost->TrackPopupMenu(SaveListMenu(), 0, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt);
    *pResult = 0;
    // The chosen command comes after the menu has closed, as any other command does.
    if (nCommand != 0) {
        SendMessage(WM_COMMAND, 0, nCommand);
    }
}

void CQuillboxDlg::OnPopupCut() {
    const int nItem = GetFocusedItem();
    if (nItem == -1) {
        return;
    }
    // Entry i of a list stands for the i-th save of its card not marked deleted, so the card
    // must lose the save with the entry, exactly as Delete does; otherwise every later command
    // would act on the save after the one the user picked.
    m_pCurList->DeleteItem(nItem);
    if (m_pCurCard != nullptr) {
        m_pCurCard->DeleteRecord(nItem);
        m_pCurCard->m_bModified = 1;
    }
}

void CQuillboxDlg::OnDrawItem(int /*nIDCtl*/, LPDRAWITEMSTRUCT /*lpDrawItemStruct*/) {
    // The dialog has no owner-drawn control; whatever asks is left to the host's own drawing.
}

void CQuillboxDlg::OnDestroy() {
    CloseAllCards();
}

void CQuillboxDlg::CloseAllCards() {
    SwitchSlot(0);
    try {
        CloseCurrentCard();
    } catch (const std::exception& e) {
        // A failed save of MemCard1 must not cost the user the changes on MemCard2.
        ReportException(e);
    }
    SwitchSlot(1);
    CloseCurrentCard();
}
