#include "app/CQuillboxDlg.h"

#include "res/Resource.h"

#include <cassert>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

CQuillboxDlg::CQuillboxDlg() : CDialog(IDD_QUILLBOX_DIALOG) {}

CQuillboxDlg::~CQuillboxDlg() {
    // Cards still here are those whose save the user abandoned at exit; they go without asking.
    for (CCardSlot& slot : m_slots) {
        slot.m_pCard.reset();
    }
    m_pCurCard = nullptr;
    m_pCurList = nullptr;
    m_pCurImgList = nullptr;
    // The list views showed these image lists and keep them for as long as they need them.
    for (CCardSlot& slot : m_slots) {
        if (slot.m_imgList) {
            slot.m_imgList.Detach();
        }
    }
}

CCardSlot& CQuillboxDlg::CurSlot() {
    return const_cast<CCardSlot&>(std::as_const(*this).CurSlot());
}

const CCardSlot& CQuillboxDlg::CurSlot() const {
    assert(m_nCurSlot == 0 || m_nCurSlot == 1);
    return m_slots[static_cast<std::size_t>(m_nCurSlot)];
}

CCardSlot& CQuillboxDlg::OtherSlot() {
    return const_cast<CCardSlot&>(std::as_const(*this).OtherSlot());
}

const CCardSlot& CQuillboxDlg::OtherSlot() const {
    assert(m_nCurSlot == 0 || m_nCurSlot == 1);
    return m_slots[static_cast<std::size_t>(1 - m_nCurSlot)];
}

CMemCard& CQuillboxDlg::PutCurrentCard(std::unique_ptr<CMemCard> pCard) {
    CMemCard& card = CurSlot().SetCard(std::move(pCard));
    m_pCurCard = &card;
    return card;
}

void CQuillboxDlg::DiscardCurrentCard() {
    if (m_pCurCard != nullptr) {
        CurSlot().m_pCard.reset();
        m_pCurCard = nullptr;
    }
}

std::span<const CQuillboxDlg::MessageMapEntry> CQuillboxDlg::GetMessageMap() {
    static const MessageMapEntry kMessageMap[] = {
        {WM_COMMAND, BN_CLICKED, IDC_OPEN, &CQuillboxDlg::OnOpenCard},
        {WM_COMMAND, BN_CLICKED, IDC_CLOSE, &CQuillboxDlg::OnCloseCard},
        {WM_COMMAND, BN_CLICKED, IDC_NEW, &CQuillboxDlg::OnNewCard},
        {WM_COMMAND, BN_CLICKED, IDC_CONVERT, &CQuillboxDlg::OnConvert},
        {WM_DROPFILES, 0, 0, &CQuillboxDlg::OnDropFiles},
        {WM_DROPSAVE, 0, 0, &CQuillboxDlg::OnDropSave},
        {WM_NOTIFY, NM_RCLICK, IDC_LIST1, &CQuillboxDlg::OnRclickList1},
        {WM_COMMAND, 0, ID_POPUP_CUT, &CQuillboxDlg::OnPopupCut},
        {WM_COMMAND, 0, ID_CHECK_CARD, &CQuillboxDlg::OnCheckCard},
        {WM_COMMAND, 1, ID_CHECK_CARD, &CQuillboxDlg::OnCheckCard},
        {WM_COMMAND, 0, ID_POPUP_RESTORE, &CQuillboxDlg::OnPopupRestore},
        {WM_COMMAND, BN_CLICKED, IDC_DELETE, &CQuillboxDlg::OnDeleteSave},
        {WM_COMMAND, BN_CLICKED, IDC_CLEAR, &CQuillboxDlg::OnClearCard},
        {WM_COMMAND, BN_CLICKED, IDC_MEMCARD1, &CQuillboxDlg::OnMemCard1},
        {WM_COMMAND, BN_CLICKED, IDC_MEMCARD2, &CQuillboxDlg::OnMemCard2},
        {WM_DRAWITEM, 0, 0, &CQuillboxDlg::OnDrawItem},
        {WM_COMMAND, BN_CLICKED, IDC_COPY, &CQuillboxDlg::OnCopySave},
        {WM_DESTROY, 0, 0, &CQuillboxDlg::OnDestroy},
        {WM_PAINT, 0, 0, &CQuillboxDlg::OnPaint},
        {WM_NOTIFY, LVN_ITEMCHANGED, IDC_LIST1, &CQuillboxDlg::OnItemchangedList},
        {WM_NOTIFY, LVN_ITEMCHANGED, IDC_LIST2, &CQuillboxDlg::OnItemchangedList},
        {WM_COMMAND, BN_CLICKED, IDC_MOVE, &CQuillboxDlg::OnMoveSave},
        {WM_NOTIFY, NM_DBLCLK, IDC_LIST1, &CQuillboxDlg::OnDblclkList},
        {WM_NOTIFY, NM_DBLCLK, IDC_LIST2, &CQuillboxDlg::OnDblclkList},
        {WM_COMMAND, 0, ID_POPUP_EXPORT, &CQuillboxDlg::OnExportSave},
        {WM_COMMAND, 0, ID_POPUP_IMPORT, &CQuillboxDlg::OnImportSave},
        {WM_COMMAND, 0, ID_POPUP_SAVEICON, &CQuillboxDlg::OnSaveIcon},
        {WM_COMMAND, 0, ID_POPUP_COMMENT, &CQuillboxDlg::OnEditComment},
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
    // MemCard2 before MemCard1, the buttons before the lists. Reverse iterators rather than
    // std::views::reverse: clang 14 cannot compile libstdc++ 12's range adaptors.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
        it->m_radio.Attach(m_pHost->GetButton(it->GetButtonId()));
    }
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
        it->m_list.Attach(m_pHost->GetListView(it->GetListId()));
    }
}

bool CQuillboxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SwitchSlot(m_nCurSlot);
    // Files named on the command line open as if the user had picked them, each in its slot;
    // one that fails is reported and the other still opens.
    for (std::size_t i = 0; i < m_startPaths.size() && i < m_slots.size(); ++i) {
        SwitchSlot(static_cast<int>(i));
        try {
            OpenFileInCurrentSlot(m_startPaths[i]);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    if (!m_startPaths.empty()) {
        SwitchSlot(0);
    }
    return true;
}

void CQuillboxDlg::SwitchSlot(int nSlot) {
    m_nCurSlot = nSlot;
    // Both lists share list 1009's place, whichever of them is shown.
    const CRect rect = m_list1.GetWindowRect();
    CCardSlot& other = OtherSlot();
    CCardSlot& slot = CurSlot();

    other.m_radio.SetCheck(BST_UNCHECKED);
    other.m_list.MoveWindow(rect);
    other.m_list.ShowWindow(SW_HIDE);
    slot.m_radio.SetCheck(BST_CHECKED);
    slot.m_list.MoveWindow(rect);
    slot.m_list.ShowWindow(SW_SHOW);
    m_pCurCard = slot.m_pCard.get();
    m_pCurList = &slot.m_list;
    m_pCurImgList = &slot.m_imgList;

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
    // Restore is for a save the console deleted; for any other it is there but greyed.
    MenuTemplate menu = SaveListMenu();
    const CMemRecord* pFocused =
        m_pCurCard != nullptr ? m_pCurCard->LiveRecord(GetFocusedItem()) : nullptr;
    for (MenuItemTemplate& item : menu.popups.front().items) {
        if (item.id == ID_POPUP_RESTORE) {
            item.bGrayed = pFocused == nullptr || !pFocused->IsConsoleDeleted();
        }
        // Only a DexDrive image keeps a comment beside a save.
        if (item.id == ID_POPUP_COMMENT) {
            item.bGrayed = pFocused == nullptr || !m_pCurCard->KeepsComments();
        }
    }
    const int nCommand = m_pHost->TrackPopupMenu(menu, 0, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt);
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
