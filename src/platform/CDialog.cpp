#include "platform/CDialog.h"

#include <exception>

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
    // A CFileException's text names the file and the reason.
    if (m_pHost) {
        m_pHost->AfxMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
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
