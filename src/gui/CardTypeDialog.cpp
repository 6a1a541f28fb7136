/*
 * Translates between an index and the checked button of a radio group. The group is read from the
 * dialog template, so a button's place there is its index, both when the dialog opens and when OK
 * reads the choice back. Unless OK is pressed, the index given at construction stands.
 */
#include "gui/CardTypeDialog.h"

#include "res/Resource.h"

#include <cstddef>

CardTypeDialog::CardTypeDialog(int nIndex) : CDialog(IDD_CARDTYPE_DIALOG), m_nIndex(nIndex) {}

std::vector<int> CardTypeDialog::GroupIds() {
    std::vector<int> ids;
    const DialogTemplate* t = FindDialogTemplate(IDD_CARDTYPE_DIALOG);
    if (!t) {
        return ids;
    }
    bool inGroup = false;
    for (const ControlTemplate& control : t->controls) {
        // Tested before WS_GROUP, so that this style on the first button does not end the group it
        // starts; the next control with the style does.
        if (control.id == IDC_TYPE_MCD) {
            inGroup = true;
        } else if (inGroup && (control.style & WS_GROUP)) {
            break;
        }
        if (inGroup && control.kind == ControlKind::RadioButton) {
            ids.push_back(control.id);
        }
    }
    return ids;
}

bool CardTypeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::vector<int> ids = GroupIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (IButtonPeer* button = m_pHost->GetButton(ids[i])) {
            button->SetCheck(static_cast<int>(i) == m_nIndex ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    return true;
}

void CardTypeDialog::OnOK() {
    // The index of the checked button, -1 when none is checked.
    m_nIndex = -1;
    const std::vector<int> ids = GroupIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        IButtonPeer* button = m_pHost->GetButton(ids[i]);
        if (button && button->GetCheck() == BST_CHECKED) {
            m_nIndex = static_cast<int>(i);
            break;
        }
    }
    CDialog::OnOK();
}
