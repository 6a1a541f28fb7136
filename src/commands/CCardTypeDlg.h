#pragma once

#include "platform/IDialogHost.h"

// The card-type chooser of New and Convert (template 142): a radio button for each card format
// (its row's typeChoice), in the order of the format codes. The host builds and runs the window;
// this object holds what goes in and comes out.
class CCardTypeDlg {
public:
    explicit CCardTypeDlg(IDialogHost* pHost) : m_pHost(pHost) {}

    // Runs the dialog with button m_nCardFormat selected. OK takes the selected button's index
    // into m_nCardFormat; Esc and the close box leave it as it was. Returns IDOK or IDCANCEL.
    int DoModal() { return m_pHost->DoCardTypeDialog(m_nCardFormat); }

    int m_nCardFormat = 0;

private:
    IDialogHost* m_pHost;
};
