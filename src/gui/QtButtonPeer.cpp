#include "gui/QtButtonPeer.h"

#include <QAbstractButton>
#include <QButtonGroup>

QtButtonPeer::QtButtonPeer(QAbstractButton* pButton) : QtWidgetPeer<IButtonPeer>(pButton) {}

QAbstractButton* QtButtonPeer::Button() const {
    return static_cast<QAbstractButton*>(Widget());
}

void QtButtonPeer::SetCheck(int nCheck) {
    QAbstractButton* button = Button();
    if (!button || !button->isCheckable()) {
        return;
    }
    // An exclusive group refuses to clear its checked button and clears the others when one
    // is checked; neither is what setting one button's check does.
    QButtonGroup* group = button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive) {
        group->setExclusive(false);
    }
    button->setChecked(nCheck == BST_CHECKED);
    if (exclusive) {
        group->setExclusive(true);
    }
}

int QtButtonPeer::GetCheck() const {
    const QAbstractButton* button = Button();
    return (button && button->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
}
