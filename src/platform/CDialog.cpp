#include "platform/CDialog.h"

#include "platform/CFileException.h"

#include <exception>

bool CDialog::OnInitDialog() {
    DoDataExchange();
    return true;
}

void CDialog::SendMessage(UINT message, int nCode, int nId) {
    try {
        OnWndMsg(message, nCode, nId);
    } catch (const CFileException& e) {
        if (m_pHost) {
            m_pHost->AfxMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        }
    } catch (const std::exception& e) {
        if (m_pHost) {
            m_pHost->AfxMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        }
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
