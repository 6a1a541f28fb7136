#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "cardfile/SaveTransfer.h"
#include "commands/CCardTypeDlg.h"
#include "platform/CardFileLock.h"

#include <optional>
#include <string>

bool CQuillboxDlg::ConfirmUnkeptLeftOut(int nSaves) {
    const std::string text =
        (nSaves == 1 ? std::string("1 save of this card names no game or is not marked in use")
                     : std::to_string(nSaves) +
                           " saves of this card name no game or are not marked in use") +
        ", and a Memory Library file keeps only saves in use that name their game.\n\n" +
        (nSaves == 1 ? "Convert without it?" : "Convert without them?");
    return m_pHost->AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CQuillboxDlg::OnConvert() {
    if (m_pCurCard == nullptr) {
        return;
    }
    // The dialog opens on the card's own format, and keeps it when closed without OK.
    CCardTypeDlg dlg(m_pHost);
    dlg.m_nCardFormat = CardFormatCode(m_pCurCard->m_nFormat);
    dlg.DoModal();
    const CardFormat target = CardFormatFromCode(dlg.m_nCardFormat);
    const CardFormatInfo& info = GetCardFormatInfo(target);

    if (const char* pszRefusal = savetransfer::RefusalOfConvert(m_pCurCard->m_nFormat, target)) {
        m_pHost->MessageBox(pszRefusal, "Message", MB_OK | MB_ICONINFORMATION);
        return;
    }

    FileDialogRequest request;
    request.bOpenFileDialog = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = info.filter;
    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return;
    }
    std::string strPath = *path;
    if (PathHasNoDot(strPath)) {
        // The dialog asked about the name as typed, not about this one.
        strPath += info.convertExtension;
        if (!ConfirmReplace(strPath)) {
            return;
        }
    }
    // Saves the target's container does not keep would be lost on the way without a word: those
    // the console deleted can be restored first, the others the user lets go or keeps here.
    const int nDropped = m_pCurCard->CountDroppedBy(target);
    const int nDeleted = nDropped > 0 ? m_pCurCard->CountConsoleDeleted() : 0;
    if (nDropped > nDeleted && !ConfirmUnkeptLeftOut(nDropped - nDeleted)) {
        return;
    }
    if (nDeleted > 0 && !OfferRestoreAllForLibrary()) {
        return;
    }
    // The card stays what it was: its own file, format, list and modified flag. Only saves the
    // user chose to restore change it.
    const CCardFileLock lock({strPath});
    m_pCurCard->SaveFile(strPath, target);
}
