#pragma once

#include "gui/DialogUnits.h"
#include "platform/Resources.h"
#include "platform/WinTypes.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class ClientOverlay;

// A real dialog window built from a dialog template: its controls in template order (which is
// also the tab order and the order of the radio groups), sized from the dialog font's dialog
// units, at a fixed size with caption and close box. Every event the program hears of arrives
// as one (message, notification code, control id) triple at the event sink:
// - button clicks as WM_COMMAND / BN_CLICKED;
// - right clicks, double clicks and focus or selection changes of a list view as WM_NOTIFY
//   with NM_RCLICK, NM_DBLCLK and LVN_ITEMCHANGED;
// - Esc and the close box as a click on IDCANCEL; Enter as a click on the focused push button,
//   or, when no push button has the focus, on the default button (IDOK when there is none);
// - every paint as WM_PAINT, after the window has painted itself.
class DialogWindow : public QDialog {
    Q_OBJECT
public:
    using EventSink = std::function<void(UINT message, int nCode, int nId)>;

    struct Control {
        const ControlTemplate* pTemplate;
        QWidget* pWidget;
    };

    DialogWindow(const DialogTemplate& dialogTemplate, QWidget* parent);

    const DialogTemplate& Template() const { return m_template; }
    const DialogUnits& Units() const { return m_units; }
    const std::vector<Control>& Controls() const { return m_controls; }
    // The first control with the id, or null.
    QWidget* ControlWidget(int nId) const;
    ClientOverlay* Overlay() const { return m_pOverlay; }

    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }
    // Whether a paint of the window is being delivered just now.
    bool IsPainting() const { return m_bPainting; }

    // Gives the focus to the first control that is a tab stop, shown and enabled.
    void FocusFirstTabStop();

    // The local files of the drop being delivered as WM_DROPFILES; empty at other times.
    const std::vector<std::string>& DroppedFiles() const { return m_dropped; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Card files dropped on the window arrive as WM_DROPFILES; a save list's entry dropped on a
    // control as WM_DROPSAVE with the entry's row and the control's id.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* CreateControl(const ControlTemplate& control);
    void Send(UINT message, int nCode, int nId);
    bool IsPushButton(const QWidget* pWidget) const;

    const DialogTemplate& m_template;
    DialogUnits m_units;
    std::vector<Control> m_controls;
    ClientOverlay* m_pOverlay = nullptr;
    EventSink m_sink;
    bool m_bPainting = false;
    std::vector<std::string> m_dropped;
};
