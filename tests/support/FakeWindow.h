#pragma once

#include "platform/IControlPeers.h"

#include <string>

namespace testsupport {

// The window part of a fake control: visibility, place and text, as the handlers left them.
// Interface is IWindowPeer or one of the control peers derived from it.
template <class Interface> class FakeWindowBase : public Interface {
public:
    void ShowWindow(int nCmdShow) override { m_bVisible = nCmdShow != SW_HIDE; }
    bool IsWindowVisible() const override { return m_bVisible; }
    void MoveWindow(const CRect& rect) override { m_rect = rect; }
    CRect GetWindowRect() const override { return m_rect; }
    void SetWindowText(const std::string& text) override { m_strText = text; }
    std::string GetWindowText() const override { return m_strText; }

private:
    bool m_bVisible = false;
    CRect m_rect;
    std::string m_strText;
};

// An edit, a group box or a static text.
class FakeWindow : public FakeWindowBase<IWindowPeer> {};

} // namespace testsupport
