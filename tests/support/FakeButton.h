#pragma once

#include "FakeWindow.h"

namespace testsupport {

// A push or radio button. Clicking it is the test's job: send BN_CLICKED to the dialog.
class FakeButton : public FakeWindowBase<IButtonPeer> {
public:
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
    int GetCheck() const override { return m_nCheck; }

private:
    int m_nCheck = BST_UNCHECKED;
};

} // namespace testsupport
