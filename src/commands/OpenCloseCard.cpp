#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "res/Resource.h"

#include <optional>
#include <string>

namespace {

// Open's filter: every container but the DataDeck one under "All Support Files" first, then
// each container by itself. There is no "All Files" entry.
std::string OpenFileFilter() {
    std::string filter = kAllSupportFilter;
    for (const CardFormat format : kAllCardFormats) {
        filter += GetCardFormatInfo(format).filter;
    }
    return filter;
}

constexpr UINT kSlotImageListFlags = ILC_COLOR16;
constexpr int kSlotImageListInitial = 15;
constexpr int kSlotImageListGrow = 100;

} // namespace

void CQuillboxDlg::OnOpenCard() {
    CloseCurrentCard();
    // A cancelled Save File dialog keeps the card, and with it the slot.
    if (CurSlot().m_pCard != nullptr) {
        return;
    }

    FileDialogRequest request;
    request.bOpenFileDialog = true;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = OpenFileFilter();

    // From here on the slot holds a card, blank until a file is read into it: a cancelled
    // dialog leaves it so, and saves can be copied into it.
    CMemCard& card = PutCurrentCard(std::make_unique<CMemCard>());
    m_pCurList = &CurSlot().m_list;
    const CMemCard* pOther = OtherSlot().m_pCard.get();

    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return;
    }
    m_strOpenPath = *path;

    // One file in both slots would have two cards write it, each without the other's changes.
    if (pOther != nullptr && pOther->m_strFileName == m_strOpenPath) {
        DiscardCurrentCard();
        m_pHost->AfxMessageBox("另一卡文件相同!", MB_OK);
        return;
    }

    card.m_nFormat = CardFormatFromExtension(FileExtension(m_strOpenPath));
    card.m_strFileName = m_strOpenPath;
    m_pHost->SetDlgItemText(IDC_FILENAME, m_strOpenPath);
    // A file that cannot be read ends the command here; the slot keeps the card with its name
    // and no saves.
    card.LoadFile();
    card.SelectRecord(0);
    m_pHost->SetDlgItemText(IDC_BLOCKCOUNT, std::to_string(card.m_records.size()));
    FillSaveList(card);
    // Said once the saves are shown, so that the user sees what the note is about: a short
    // card, whose saves may be partly zeros, or a file read as another container than its name
    // says, and written back as that.
    if (const std::string note = card.LoadNote(); !note.empty()) {
        m_pHost->AfxMessageBox(note, MB_OK);
    }
}

void CQuillboxDlg::OnCloseCard() {
    CloseCurrentCard();
}

void CQuillboxDlg::PrepareSlotImageList() {
    if (!*m_pCurImgList) {
        m_pCurImgList->Create(cardlayout::kIconSide, cardlayout::kIconSide, kSlotImageListFlags,
                              kSlotImageListInitial, kSlotImageListGrow);
    }
    m_pCurList->SetImageList(m_pCurImgList, LVSIL_SMALL);
}

void CQuillboxDlg::FillSaveList(const CMemCard& card) {
    PrepareSlotImageList();
    // Right after a load no record is marked deleted, so entry i stands for record i and shows
    // image i.
    int i = 0;
    for (const auto& rec : card.m_records) {
        m_pCurImgList->Add(rec->m_pIcon1.get(), rec->m_pIcon1.get());
        m_pCurList->InsertItem(i, rec->m_strTitle, i);
        ++i;
    }
}
