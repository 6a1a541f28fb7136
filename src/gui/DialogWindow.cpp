/*
 * Builds one child widget for each control of a dialog template and turns user input into
 * (message, code, id) triples for a single sink. The constructor measures the font first, because
 * every pixel size depends on it, then records each widget beside its template entry in
 * m_controls; lookup, focus, key and drop handling search that list. Clicks, list notifications,
 * keys, closing, paints and drops all end in Send, which discards them while no sink is set. The
 * template is held by reference and pointed into, so it must outlive the window unchanged.
 */
#include "gui/DialogWindow.h"

#include "gui/Utf8.h"

#include "gui/ClientOverlay.h"
#include "gui/GroupBoxFrame.h"
#include "gui/ListViewWidget.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace {

// Asks for all the bits at once, so a style of 0x1 fails a test for 0x3, where a plain "&" test
// would pass it.
bool Has(std::uint32_t style, std::uint32_t bits) {
    return (style & bits) == bits;
}

} // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate), m_units(1, 1) {
    // A fixed frame: caption and close box as the template asks, never a minimise or
    // maximise box.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if (m_template.style & WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if (m_template.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    setWindowFlags(flags);
    setWindowTitle(Utf8(m_template.caption));
    setSizeGripEnabled(false);
    setAcceptDrops(true);

    const QFont font =
        DialogUnits::DialogFont(Utf8(m_template.fontName), m_template.fontPointSize, logicalDpiY());
    setFont(font);
    // Replaces the (1, 1) placeholder from the initialiser list; it has to happen before the first
    // ToPixels call below.
    m_units = DialogUnits::FromFont(font);
    setFixedSize(m_units.ToPixels(m_template.cx, m_template.cy));

    QButtonGroup* radioGroup = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : m_template.controls) {
        // WS_GROUP on a control of any kind ends the running radio group, and the next radio
        // button opens a new one. Four radio buttons with the style on the first and third give
        // two groups of two.
        if (control.style & WS_GROUP) {
            radioGroup = nullptr;
        }
        QWidget* widget = CreateControl(control);
        widget->setGeometry(m_units.ToPixels(control.x, control.y, control.cx, control.cy));
        if (!(control.style & WS_VISIBLE)) {
            widget->hide();
        }
        if (control.style & WS_DISABLED) {
            widget->setEnabled(false);
        }
        // Labels and group boxes come from CreateControl with Qt::NoFocus, which keeps them out of
        // the tab chain.
        if (widget->focusPolicy() != Qt::NoFocus) {
            // Controls without a tab stop still take the focus when clicked.
            widget->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            if (previousTabStop) {
                setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        }
        if (control.kind == ControlKind::RadioButton) {
            if (!radioGroup) {
                radioGroup = new QButtonGroup(this);
                radioGroup->setExclusive(true);
            }
            // The cast holds because CreateControl makes a QPushButton or a QRadioButton for this
            // kind, both of them QAbstractButtons.
            radioGroup->addButton(static_cast<QAbstractButton*>(widget));
        }
        m_controls.push_back(Control{&control, widget});
    }
    // Group boxes only frame other controls: they lie beneath them and let clicks through.
    for (const Control& control : m_controls) {
        if (control.pTemplate->kind == ControlKind::GroupBox) {
            control.pWidget->lower();
        }
    }
    // Created and raised after the controls, so that it lies above them.
    m_pOverlay = new ClientOverlay(this);
    m_pOverlay->raise();
}

// The window is the parent of each widget made here and so deletes it. Position, visibility,
// enabling and radio grouping are left to the constructor. The callbacks capture the id by value
// and do not depend on the control reference.
QWidget* DialogWindow::CreateControl(const ControlTemplate& control) {
    const int id = control.id;
    const QString text = Utf8(control.text);
    switch (control.kind) {
    case ControlKind::ListView: {
        auto* list = new ListViewWidget(this, Has(control.style, LVS_EDITLABELS));
        list->SetNotifier([this, id](int nCode) { Send(WM_NOTIFY, nCode, id); });
        return list;
    }
    case ControlKind::GroupBox: {
        auto* group = new GroupBoxFrame(text, this);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::RadioButton: {
        QAbstractButton* button = nullptr;
        // A push-like radio button becomes a checkable push button; its exclusiveness comes from
        // the button group the constructor puts it in.
        if (control.kind != ControlKind::RadioButton || Has(control.style, BS_PUSHLIKE)) {
            auto* push = new QPushButton(text, this);
            // Enter belongs to the dialog: it decides which button it presses.
            push->setAutoDefault(false);
            push->setDefault(control.kind == ControlKind::DefPushButton);
            push->setCheckable(control.kind == ControlKind::RadioButton);
            button = push;
        } else {
            button = new QRadioButton(text, this);
        }
        // The clicked signal, unlike toggled, stays silent when the program checks a button or
        // when the group unchecks a neighbour, so only real clicks and click() reach the sink.
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { Send(WM_COMMAND, BN_CLICKED, id); });
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(Has(control.style, ES_READONLY));
        edit->setFrame((control.style & WS_BORDER) != 0);
        return edit;
    }
    // Leaves the switch for the label code below it.
    case ControlKind::Static:
        break;
    }
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    if (Has(control.style, SS_SUNKEN)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    return label;
}

QWidget* DialogWindow::ControlWidget(int nId) const {
    for (const Control& control : m_controls) {
        if (control.pTemplate->id == nId) {
            return control.pWidget;
        }
    }
    return nullptr;
}

void DialogWindow::FocusFirstTabStop() {
    for (const Control& control : m_controls) {
        QWidget* widget = control.pWidget;
        // isVisibleTo asks whether the control would show once the dialog does, so this also works
        // before the dialog is on screen.
        if ((control.pTemplate->style & WS_TABSTOP) && widget->isVisibleTo(this) &&
            widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Goes by the template's kind and not the widget's class: a push-like radio button is a
// QPushButton too, but Enter on it must go to the default button.
bool DialogWindow::IsPushButton(const QWidget* pWidget) const {
    for (const Control& control : m_controls) {
        if (control.pWidget == pWidget) {
            return control.pTemplate->kind == ControlKind::PushButton ||
                   control.pTemplate->kind == ControlKind::DefPushButton;
        }
    }
    return false;
}

// A key gets here when the focused child has left it unaccepted. Esc and Enter are not handed on
// to QDialog, which would otherwise reject the dialog or press a default button by itself.
void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        Send(WM_COMMAND, BN_CLICKED, IDCANCEL);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        QWidget* focus = focusWidget();
        if (focus && IsPushButton(focus) && focus->isEnabled()) {
            // click() emits the clicked signal, which already sends the command, so returning here
            // avoids a second one.
            static_cast<QAbstractButton*>(focus)->click();
            return;
        }
        int nDefault = IDOK;
        for (const Control& control : m_controls) {
            if (control.pTemplate->kind == ControlKind::DefPushButton) {
                nDefault = control.pTemplate->id;
                break;
            }
        }
        Send(WM_COMMAND, BN_CLICKED, nDefault);
        return;
    }
    default:
        // The modifiers must be exactly Ctrl: Ctrl+Shift with the same key goes on to QDialog.
        if (event->modifiers() == Qt::ControlModifier) {
            for (const AcceleratorTemplate& a : m_template.accelerators) {
                if (event->key() == a.ctrlKey) {
                    event->accept();
                    // Code 1 marks a command from an accelerator, as on the platform, where a
                    // button click carries BN_CLICKED.
                    Send(WM_COMMAND, 1, a.command);
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box asks the dialog to cancel; whether it ends is the dialog's decision.
    event->ignore();
    Send(WM_COMMAND, BN_CLICKED, IDCANCEL);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    m_pOverlay->EraseForPaint(event->region());
    // Set around the delivery alone, so that IsPainting() is true just while the sink handles
    // WM_PAINT. The overlay is erased before that, so it does not wipe what the sink draws.
    m_bPainting = true;
    Send(WM_PAINT, 0, 0);
    m_bPainting = false;
}

namespace {

// The local files a drag carries, as the program's byte strings.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    for (const QUrl& url : data->urls()) {
        // Other URLs are skipped, so a drag of web links alone yields an empty list and
        // dragEnterEvent does not accept it.
        if (url.isLocalFile()) {
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return files;
}

// Tests for the format only; dropEvent parses the row.
bool CarriesSave(const QMimeData* data) {
    return data->hasFormat(QString::fromLatin1(ListViewWidget::SaveMimeType()));
}

} // namespace

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty() || CarriesSave(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Moves follow an accepted enter event, so the content is not examined again.
    event->acceptProposedAction();
}

void DialogWindow::dropEvent(QDropEvent* event) {
    const QMimeData* pData = event->mimeData();
    // A save entry takes precedence: a drag that also carries files is handled as a save and never
    // reaches the file branch.
    if (CarriesSave(pData)) {
        // The control under the drop, or the one whose child it is.
        int nId = 0;
        // childAt gives the innermost widget, for example a list's viewport, which is not in
        // m_controls; climbing the parents reaches the list itself. An id of 0 counts as no
        // control found.
        for (QWidget* w = childAt(event->position().toPoint()); w != nullptr && w != this;
             w = w->parentWidget()) {
            for (const Control& control : m_controls) {
                if (control.pWidget == w) {
                    nId = control.pTemplate->id;
                }
            }
            if (nId != 0) {
                break;
            }
        }
        bool bRow = false;
        const int row =
            pData->data(QString::fromLatin1(ListViewWidget::SaveMimeType())).toInt(&bRow);
        event->acceptProposedAction();
        // Row 0 is a valid entry, so the parse flag is tested and not the number. A drop outside
        // the controls, or with unreadable data, is accepted but sends nothing.
        if (bRow && nId != 0) {
            Send(WM_DROPSAVE, row, nId);
        }
        return;
    }
    m_dropped = LocalFiles(pData);
    if (m_dropped.empty()) {
        return;
    }
    event->acceptProposedAction();
    // The sink reads the names through DroppedFiles() during this call and must copy what it wants
    // to keep, as the list is emptied right after.
    Send(WM_DROPFILES, 0, 0);
    m_dropped.clear();
}

void DialogWindow::Send(UINT message, int nCode, int nId) {
    if (m_sink) {
        // Calls a copy, because the sink may call SetEventSink while it runs, which would destroy
        // the function being executed.
        const EventSink sink = m_sink;
        sink(message, nCode, nId);
    }
}
