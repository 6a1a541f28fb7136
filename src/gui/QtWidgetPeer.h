#pragma once

#include "platform/IControlPeers.h"

#include <QPointer>
#include <QWidget>

#include <string>

// The texts of the kinds of widget a dialog is built of (edits, buttons, labels, group boxes),
// UTF-8 on our side.
void SetControlText(QWidget* pWidget, const std::string& text);
std::string ControlText(const QWidget* pWidget);

// The window half of every control peer, over one widget of a dialog. Base is IWindowPeer or
// one of the interfaces derived from it.
template <class Base> class QtWidgetPeer : public Base {
public:
    explicit QtWidgetPeer(QWidget* pWidget) : m_pWidget(pWidget) {}

    QWidget* Widget() const { return m_pWidget; }

    void ShowWindow(int nCmdShow) override {
        if (m_pWidget) {
            m_pWidget->setVisible(nCmdShow != SW_HIDE);
        }
    }
    // Whether the control itself is shown within its dialog, whether or not the dialog is.
    bool IsWindowVisible() const override {
        return m_pWidget && m_pWidget->isVisibleTo(m_pWidget->window());
    }
    void MoveWindow(const CRect& rect) override {
        if (!m_pWidget) {
            return;
        }
        QWidget* parent = m_pWidget->parentWidget();
        const QPoint topLeft =
            parent ? parent->mapFrom(m_pWidget->window(), QPoint(rect.left, rect.top))
                   : QPoint(rect.left, rect.top);
        m_pWidget->setGeometry(topLeft.x(), topLeft.y(), rect.Width(), rect.Height());
    }
    CRect GetWindowRect() const override {
        if (!m_pWidget) {
            return {};
        }
        const QPoint topLeft = m_pWidget->mapTo(m_pWidget->window(), QPoint(0, 0));
        return CRect{topLeft.x(), topLeft.y(), topLeft.x() + m_pWidget->width(),
                     topLeft.y() + m_pWidget->height()};
    }
    void SetWindowText(const std::string& text) override { SetControlText(m_pWidget, text); }
    std::string GetWindowText() const override { return ControlText(m_pWidget); }

private:
    QPointer<QWidget> m_pWidget;
};

// Edits, statics and group boxes need no more than the window half.
using QtWindowPeer = QtWidgetPeer<IWindowPeer>;
