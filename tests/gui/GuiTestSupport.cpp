/*
 * Runs test scripts inside a dialog's own modal loop and records the messages the dialog receives.
 * RunScripted queues the script before DoModal blocks, so the script itself has to end the dialog.
 * A box opened by the script blocks it in turn, so WhenModal must be called before the step that
 * opens the box; its timer then answers from within the box's loop. The file dialog helpers build
 * on this, waiting for the listing before reading it and arming an answer before pressing Return.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{message " << e.message << ", code " << e.nCode << ", id " << e.nId << "}";
}

// How often a window paints depends on the platform, so paints are left out to let tests compare
// whole sequences.
std::vector<Event> RecordingDialog::Commands() const {
    std::vector<Event> commands;
    for (const Event& e : events) {
        if (e.message != WM_PAINT) {
            commands.push_back(e);
        }
    }
    return commands;
}

bool RecordingDialog::OnWndMsg(UINT message, int nCode, int nId) {
    // Recording comes before any handling, so messages that are swallowed below are seen by the
    // tests as well.
    events.push_back(Event{message, nCode, nId});
    if (message == WM_PAINT && onPaint) {
        onPaint(*m_pHost);
        return true;
    }
    if (message == WM_DESTROY) {
        const auto* host = static_cast<QtDialogHost*>(m_pHost);
        bVisibleAtDestroy = host->Window()->isVisible();
        if (onDestroy) {
            onDestroy(*m_pHost);
        }
        return true;
    }
    if (bKeepCancel && message == WM_COMMAND && nId == IDCANCEL) {
        return true;
    }
    return CDialog::OnWndMsg(message, nCode, nId);
}

int RunScripted(CDialog& dlg, const std::function<void(QtDialogHost&)>& script) {
    QtDialogHost host(dlg, "gui_tests");
    // The timer fires once DoModal runs its loop. The host is captured by reference, which holds
    // because it lives until DoModal returns.
    QTimer::singleShot(0, host.Window(), [&host, script] {
        if (!QTest::qWaitForWindowExposed(host.Window())) {
            // The script still runs after this failure, since it is what ends the dialog.
            ADD_FAILURE() << "the dialog was never shown";
        }
        script(host);
    });
    // Turns a script that never ends the dialog into a failure after 20 seconds with the result
    // -1, instead of a hanging test run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&host] {
        ADD_FAILURE() << "the dialog did not end";
        host.EndDialog(-1);
    });
    watchdog.start(20000);
    return host.DoModal();
}

QWidget* ActiveModal() {
    // An open popup takes the input ahead of the modal window beneath it, so it is looked for
    // first.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup;
    }
    return QApplication::activeModalWidget();
}

// Returns at once and polls every 10 ms, giving up after 400 misses, about four seconds. className
// is kept as a bare pointer and must outlive the polling, as a string literal does.
void WhenModal(const char* className, std::function<void(QWidget&)> answer) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, className, answer] {
        QWidget* widget = ActiveModal();
        if (widget && widget->inherits(className) && widget->isVisible()) {
            // Stopped before the answer, because waiting and answering both process events, and a
            // running timer would answer again. It is inside its own signal, so deleteLater
            // replaces delete.
            poll->stop();
            poll->deleteLater();
            // Keys go to the active window; the offscreen platform does not always make a
            // new modal window active by itself.
            widget->activateWindow();
            if (!QTest::qWaitForWindowActive(widget)) {
                ADD_FAILURE() << className << " never became active";
            }
            answer(*widget);
        } else if (++*tries > 400) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << className << " showed up";
            if (widget) {
                // Closing whatever is open instead lets the blocked script go on.
                widget->close();
            }
        }
    });
    poll->start(10);
}

bool WaitForListing(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view ||
        !QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; })) {
        return false;
    }
    // The folder is read in the background and may come in pieces on a busy machine: wait
    // until the listing stops growing.
    for (int tries = 0, rows = -1; tries < 100; ++tries) {
        // rows starts at -1, so the first count cannot match: counts of 3, 7, 7 end the loop at
        // the third. After 100 rounds the listing is taken as it is.
        const int now = view->model()->rowCount(view->rootIndex());
        if (now == rows) {
            break;
        }
        rows = now;
        QTest::qWait(20);
    }
    return true;
}

QStringList ListedNames(QFileDialog& dialog) {
    QStringList names;
    if (!WaitForListing(dialog)) {
        return names;
    }
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    }
    names.sort();
    return names;
}

bool TypeSaveName(QFileDialog& dialog, const QString& name, bool bAsks, bool bReplace,
                  const WhenShownFn& whenShown) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString file = QFileInfo(name).fileName();
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Starts true, so an attempt that raises no question counts as done. Only a question about
        // another file clears it, which is answered No and tried again.
        auto named = std::make_shared<bool>(true);
        if (bAsks) {
            whenShown("QMessageBox", [bReplace, named, file](QWidget& widget) {
                auto& box = static_cast<QMessageBox&>(widget);
                *named = box.text().startsWith(file + QStringLiteral(" "));
                box.button(bReplace && *named ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        }
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(name);
        // The question runs its own loop inside this call, so named is settled when the call
        // returns.
        QTest::keyClick(edit, Qt::Key_Return);
        if (*named) {
            return true;
        }
        QTest::qWait(50);
        if (auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"))) {
            // A selected entry can put its own name into the edit, so the selection is cleared
            // before the next attempt.
            view->clearSelection();
        }
    }
    return false;
}
