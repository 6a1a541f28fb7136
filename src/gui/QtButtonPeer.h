#pragma once

#include "gui/QtWidgetPeer.h"

class QAbstractButton;

// A push button, radio button or check box. Setting the check changes this button only, as
// the platform's check message does; only a click checks one button of a group and clears
// the others.
class QtButtonPeer : public QtWidgetPeer<IButtonPeer> {
public:
    explicit QtButtonPeer(QAbstractButton* pButton);

    void SetCheck(int nCheck) override;
    int GetCheck() const override;

private:
    QAbstractButton* Button() const;
};
