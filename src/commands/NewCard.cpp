#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "commands/CCardTypeDlg.h"
#include "res/Resource.h"

#include <optional>
#include <string>

void CQuillboxDlg::OnNewCard() {
    CloseCurrentCard();

    // However the dialog ends, its value is the format: Esc leaves the first one.
    CCardTypeDlg dlg(m_pHost);
    dlg.DoModal();
    const CardFormat format = CardFormatFromCode(dlg.m_nCardFormat);
    const CardFormatInfo& info = GetCardFormatInfo(format);

    FileDialogRequest request;
    request.bOpenFileDialog = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = info.newFilter;
    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return;
    }
    // The user kept the old card after all (cancelled its Save File dialog): nothing is written.
    if (CurSlot().m_pCard != nullptr) {
        return;
    }

    std::string strPath = *path;
    if (PathHasNoDot(strPath)) {
        // The dialog asked about the name as typed, not about this one.
        strPath += info.newExtension;
        if (!ConfirmReplace(strPath)) {
            return;
        }
    }

    // The empty card is built as a file of its own and replaces an existing file only once it
    // is complete, so a failed New leaves that file as it was. The slot holds a blank card
    // should the write fail.
    CMemCard& card = PutCurrentCard(std::make_unique<CMemCard>());
    card.CreateFile(strPath, format);
    card.Open(strPath, format);

    m_pCurList = &CurSlot().m_list;
    CurSlot().PrepareImageList();
    m_pHost->SetDlgItemText(IDC_FILENAME, card.m_strFileName);
    m_pHost->SetDlgItemText(IDC_BLOCKCOUNT, "0");
}
