#pragma once

#include "platform/CDialog.h"

#include <vector>

// The card-type chooser (template 142): one group of radio buttons whose index is the card
// format. It opens with the button of the given index checked; OK takes the checked index.
class CardTypeDialog : public CDialog {
public:
    explicit CardTypeDialog(int nIndex);

    int Index() const { return m_nIndex; }

    bool OnInitDialog() override;

protected:
    void OnOK() override;

private:
    // The ids of the radio group that starts with the first format's button, in order.
    static std::vector<int> GroupIds();

    int m_nIndex;
};
