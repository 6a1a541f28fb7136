#include "platform/CDialog.h"

#include <exception>
#include <new>

bool CDialog::OnInitDialog() {
    DoDataExchange();
    return true;
}

void CDialog::SendMessage(UINT message, int nCode, int nId) {
    try {
        OnWndMsg(message, nCode, nId);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void CDialog::ReportException(const std::exception& e) {
    if (!m_pHost) {
        return;
    }
    // A CFileException's text names the file and the reason; a lack of memory met while a file
    // was read or written is one of those. Met elsewhere, it has no file to name, and the
    // library's own text means nothing to a user.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        m_pHost->AfxMessageBox("Not enough memory to finish this command.",
                               MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_pHost->AfxMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
}

bool CDialog::OnWndMsg(UINT message, int nCode, int nId) {
    if (message == WM_COMMAND && nCode == BN_CLICKED) {
        if (nId == IDOK) {
            OnOK();
            return true;
        }
        if (nId == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    return false;
}

void CDialog::OnOK() {
    if (m_pHost) {
        m_pHost->EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    if (m_pHost) {
        m_pHost->EndDialog(IDCANCEL);
    }
}
