#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "platform/CFile.h"
#include "platform/CardFileLock.h"
#include "res/Resource.h"

#include <optional>
#include <string>

void CQuillboxDlg::CloseCurrentCard() {
    if (m_pCurCard != nullptr && m_pCurCard->m_bModified == 1) {
        if (m_pHost->MessageBox(CurSlot().GetSavePrompt(), "Save File", MB_OKCANCEL) == IDOK) {
            FileDialogRequest request;
            request.bOpenFileDialog = false;
            request.fileName = m_pCurCard->m_strFileName;
            request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
            request.filter =
                std::string(GetCardFormatInfo(m_pCurCard->m_nFormat).filter) + kAllFilesFilter;
            for (;;) {
                const std::optional<std::string> path = m_pHost->DoFileDialog(request);
                // No file chosen means the user does not want the card closed after all.
                if (!path || path->empty() || !ConfirmExtendedTarget(*path)) {
                    return;
                }
                // From the check of the file to the end of the write, no run of the command-line
                // tool writes it: what the check saw is what gets written over.
                const CCardFileLock lock({WriterTargetPath(*path, m_pCurCard->m_nFormat)});
                const int nAnswer = ConfirmChangedOwnFile(*path);
                if (nAnswer == IDCANCEL) {
                    return;
                }
                if (nAnswer == IDNO) {
                    continue; // another name, in the same dialog
                }
                // Always the card's own format, whatever extension the chosen name has. A write
                // error leaves from here, with the card still in its slot and still modified.
                m_pCurCard->SaveFile(*path, m_pCurCard->m_nFormat);
                break;
            }
        }
    }

    m_pHost->SetDlgItemText(IDC_FILENAME, "");
    m_pHost->SetDlgItemText(IDC_BLOCKCOUNT, "");
    DiscardCurrentCard();
    if (m_pCurList != nullptr) {
        m_pCurList->DeleteAllItems();
    }
    // The list view keeps showing the image list until it is handed the next one.
    if (m_pCurImgList != nullptr) {
        m_pCurImgList->Detach();
    }
}

bool CQuillboxDlg::ConfirmExtendedTarget(const std::string& strPath) {
    const std::string strTarget = WriterTargetPath(strPath, m_pCurCard->m_nFormat);
    return strTarget == strPath || ConfirmReplace(strTarget);
}

bool CQuillboxDlg::ConfirmReplace(const std::string& strTarget) {
    if (!CFile::Exists(strTarget)) {
        return true;
    }
    const std::string strQuestion = strTarget + " already exists.\nDo you want to replace it?";
    return m_pHost->MessageBox(strQuestion, "Save File", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

int CQuillboxDlg::ConfirmChangedOwnFile(const std::string& strPath) {
    const std::string strTarget = WriterTargetPath(strPath, m_pCurCard->m_nFormat);
    if (!m_pCurCard->IsOwnFile(strTarget) || !m_pCurCard->ChangedOnDisk()) {
        return IDYES;
    }
    // An emulator beside us writes the card file when a game saves; our older copy of the card
    // written over it would lose that save.
    const std::string strQuestion =
        strTarget + " has been changed by another program since this card was read from it.\n"
                    "Saving this card into it would lose those changes.\n\n"
                    "Yes: save into it all the same\n"
                    "No: save under another name\n"
                    "Cancel: keep the card open";
    // Enter takes the answer that loses nothing.
    const int nAnswer = m_pHost->MessageBox(strQuestion, "Save File",
                                            MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (nAnswer == IDYES) {
        // What the other program wrote is not the card as it was read, so no save can be
        // left where it was read from: every one is written.
        for (auto& rec : m_pCurCard->m_records) {
            rec->m_bChanged = 1;
        }
    }
    return nAnswer;
}
