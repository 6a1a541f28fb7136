#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "cardfile/SaveTransfer.h"
#include "commands/SaveListEntry.h"
#include "platform/CFile.h"
#include "res/Resource.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Whether the file is a save of its own, not a card: what the loader says of it, read as a card.
bool IsSingleSaveFile(const std::string& path) {
    try {
        CMemCard probe;
        probe.Open(path);
    } catch (const CNotACardError& e) {
        return e.IsSingleSave();
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

// Open's filter: "All Support Files" first, then each container by itself. There is no
// "All Files" entry.
std::string OpenFileFilter() {
    std::string filter = AllSupportFilter();
    for (const CardFormat format : kAllCardFormats) {
        filter += GetCardFormatInfo(format).filter;
    }
    return filter;
}

} // namespace

bool CQuillboxDlg::BeginOpen() {
    CloseCurrentCard();
    // A cancelled Save File dialog keeps the card, and with it the slot.
    if (CurSlot().m_pCard != nullptr) {
        return false;
    }
    // From here on the slot holds a card, blank until a file is read into it: a cancelled
    // dialog leaves it so, and saves can be copied into it.
    PutCurrentCard(std::make_unique<CMemCard>());
    m_pCurList = &CurSlot().m_list;
    return true;
}

void CQuillboxDlg::OnOpenCard() {
    if (!BeginOpen()) {
        return;
    }
    FileDialogRequest request;
    request.bOpenFileDialog = true;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = OpenFileFilter();
    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return;
    }
    LoadIntoCurrentSlot(*path);
}

void CQuillboxDlg::OpenFileInCurrentSlot(const std::string& path) {
    if (BeginOpen()) {
        LoadIntoCurrentSlot(path);
    }
}

void CQuillboxDlg::LoadIntoCurrentSlot(const std::string& path) {
    // Made absolute once, here: a file manager passes a name relative to the folder we started
    // in, and the file dialogs give absolute names, which must still be known as this card's.
    m_strOpenPath = CFile::AbsolutePath(path);
    // One file in both slots would have two cards write it, each without the other's changes.
    const CMemCard* pOther = OtherSlot().m_pCard.get();
    if (pOther != nullptr && pOther->m_strFileName == m_strOpenPath) {
        DiscardCurrentCard();
        m_pHost->AfxMessageBox("另一卡文件相同!", MB_OK);
        return;
    }

    CMemCard& card = *m_pCurCard;
    card.m_strFileName = m_strOpenPath;
    m_pHost->SetDlgItemText(IDC_FILENAME, m_strOpenPath);
    // A file that cannot be read ends the command here; the slot keeps the card with its name
    // and no saves.
    try {
        card.Open(m_strOpenPath);
    } catch (const CNotACardError& e) {
        std::string text = e.what();
        if (e.IsSingleSave()) {
            text += ".\nTo put it on a card, drop it on the card's list or choose Import in the "
                    "list's menu.";
        }
        m_pHost->AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    card.SelectRecord(0);
    m_pHost->SetDlgItemText(IDC_BLOCKCOUNT, std::to_string(card.m_records.size()));
    FillSaveList(card);
    WarnAboutCardProblems(card);
}

void CQuillboxDlg::OnDropFiles() {
    // One card per slot: of several files dropped at once, the first is opened.
    const std::vector<std::string> files = m_pHost->DroppedFiles();
    if (files.empty()) {
        return;
    }
    // A single save dropped on a card goes onto it, as Import puts it there; anything else
    // dropped is opened in place of the card.
    if (m_pCurCard != nullptr && m_pCurList != nullptr && IsSingleSaveFile(files.front())) {
        if (const char* pszRefusal = savetransfer::RefusalOfTarget(*m_pCurCard)) {
            m_pHost->AfxMessageBox(pszRefusal, MB_OK);
            return;
        }
        ImportSaveFile(files.front());
        return;
    }
    OpenFileInCurrentSlot(files.front());
}

void CQuillboxDlg::OnDropSave(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // A save dragged onto the other slot's button is copied there, by Copy's rules; dropped
    // anywhere else, or when it is not the entry Copy would take, nothing happens.
    if (pNMHDR->idFrom != OtherSlot().GetButtonId() || m_pCurList == nullptr ||
        m_pCurList->GetNextItem(-1, LVNI_SELECTED) != pNMHDR->code) {
        return;
    }
    OnCopySave();
}

void CQuillboxDlg::OnCloseCard() {
    CloseCurrentCard();
}

void CQuillboxDlg::FillSaveList(const CMemCard& card) {
    CCardSlot& slot = CurSlot();
    // A card without saves still gets its image list, ready for the first save to come.
    slot.PrepareImageList();
    // Right after a load no record is marked deleted, so entry i stands for record i.
    int i = 0;
    for (const auto& rec : card.m_records) {
        PutSaveEntry(slot, i++, *rec);
    }
}
