// Events of the real window reaching the dialog through SendMessage: clicks, list
// notifications, keys, the close box, and the end of the dialog.
#include "GuiTestSupport.h"

#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

// The events are written as message, notification code and control id, in the form RecordingDialog
// stores them. WM_DESTROY has neither code nor id, so both are 0.
const Event kCancel{WM_COMMAND, BN_CLICKED, IDCANCEL};
const Event kOk{WM_COMMAND, BN_CLICKED, IDOK};
const Event kDestroy{WM_DESTROY, 0, 0};

TEST(DialogEvents, ClicksAndListNotificationsReachTheDialog) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    // The script runs inside the modal loop, and its EndDialog(7) is what RunScripted returns. The
    // recorded events are checked afterwards, when WM_DESTROY is among them too.
    const int result = RunScripted(dlg, [](QtDialogHost& host) {
        QTest::mouseClick(Control(host, IDC_OPEN), Qt::LeftButton);
        QTest::mouseClick(Control(host, IDC_MEMCARD2), Qt::LeftButton);

        auto* list = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        host.GetListView(IDC_LIST1)->InsertItem(0, "SAVE", 0);
        const QPoint item = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
        // The only entry sits at the top of the list, so a point 100 pixels down hits the empty
        // area.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 100));
        host.EndDialog(7);
    });
    EXPECT_EQ(result, 7);

    const std::vector<Event> commands = dlg.Commands();
    // One click may bring several LVN_ITEMCHANGED, so only the first three commands and the last
    // have fixed places, and the double click is searched for. The assertion also guards the
    // indexing below.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], (Event{WM_COMMAND, BN_CLICKED, IDC_OPEN}));
    EXPECT_EQ(commands[1], (Event{WM_COMMAND, BN_CLICKED, IDC_MEMCARD2}));
    // The click on the entry changes focus and selection; the inserting brought nothing.
    EXPECT_EQ(commands[2], (Event{WM_NOTIFY, LVN_ITEMCHANGED, IDC_LIST1}));
    const Event doubleClick{WM_NOTIFY, NM_DBLCLK, IDC_LIST1};
    EXPECT_NE(std::find(commands.begin(), commands.end(), doubleClick), commands.end())
        << "a double click below the entries still counts";
    EXPECT_EQ(commands.back(), kDestroy);
    EXPECT_FALSE(dlg.bVisibleAtDestroy) << "the window is hidden before WM_DESTROY";
}

TEST(DialogEvents, RightClickInAListIsNotified) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    RunScripted(dlg, [](QtDialogHost& host) {
        auto* list = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        const QPoint where(10, 10);
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, where);
        // The context menu event is built and sent by hand between press and release, so the test
        // does not depend on whether the platform makes one from simulated mouse input.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, where,
                               list->viewport()->mapToGlobal(where));
        QApplication::sendEvent(list->viewport(), &menu);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, where);
        host.EndDialog(IDCANCEL);
    });
    const std::vector<Event> commands = dlg.Commands();
    // The notification must be the first command recorded. Had none come, WM_DESTROY would stand
    // here and the test would fail.
    EXPECT_EQ(commands.front(), (Event{WM_NOTIFY, NM_RCLICK, IDC_LIST1}));
}

// How the keys end the dialog, or press a button instead.
TEST(DialogEvents, KeysEndTheDialogOrPressTheFocusedButton) {
    // focus is the id of the control that has the keyboard focus when the key arrives; expected is
    // the whole sequence of commands, including those from the Esc that follows in every case.
    struct Case {
        const char* name;
        int focus;
        Qt::Key key;
        std::vector<Event> expected;
    };
    // A key that ends the dialog leaves two events: Enter in the list gives kOk and kDestroy, and
    // the later Esc must add nothing. A key that presses a button leaves three: Enter on
    // IDC_DELETE gives its click, then the Esc gives kCancel and kDestroy. A slot button is
    // checkable and counts as no push button here, so Enter on it means OK.
    const Case cases[] = {
        {"Esc in the list", IDC_LIST1, Qt::Key_Escape, {kCancel, kDestroy}},
        {"Enter in the list", IDC_LIST1, Qt::Key_Return, {kOk, kDestroy}},
        {"keypad Enter in an edit", IDC_FILENAME, Qt::Key_Enter, {kOk, kDestroy}},
        {"Enter on a slot button", IDC_MEMCARD2, Qt::Key_Return, {kOk, kDestroy}},
        {"Enter on a push button",
         IDC_DELETE,
         Qt::Key_Return,
         {{WM_COMMAND, BN_CLICKED, IDC_DELETE}, kCancel, kDestroy}},
        {"Space on a push button",
         IDC_CLEAR,
         Qt::Key_Space,
         {{WM_COMMAND, BN_CLICKED, IDC_CLEAR}, kCancel, kDestroy}},
        {"Esc on a push button", IDC_OPEN, Qt::Key_Escape, {kCancel, kDestroy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a dialog of its own, as the one before has ended and its events would
        // mix with the new ones.
        RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
        const int result = RunScripted(dlg, [&c](QtDialogHost& host) {
            QWidget* focus = Control(host, c.focus);
            focus->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(focus, c.key);
            // A key that only pressed a button leaves the dialog running.
            QTest::keyClick(focus, Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.Commands(), c.expected);
        // The button cases end through the Esc that follows, so they too return IDCANCEL.
        EXPECT_EQ(result, c.expected.front() == kOk ? IDOK : IDCANCEL);
    }
}

TEST(DialogEvents, TheCloseBoxAndEscAskTheDialogWhichDecides) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    dlg.bKeepCancel = true;
    const int result = RunScripted(dlg, [](QtDialogHost& host) {
        // Closing the window only sends IDCANCEL to the dialog. With bKeepCancel set,
        // RecordingDialog takes that message and does not pass it to CDialog, so nothing ends.
        host.Window()->close();
        QTest::keyClick(Control(host, IDC_LIST1), Qt::Key_Escape);
        EXPECT_TRUE(host.Window()->isVisible()) << "a dialog that keeps Cancel stays up";
        host.EndDialog(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // One kCancel comes from the close box and one from Esc. No kOk appears although the result is
    // IDOK, because EndDialog sets the result without sending a command.
    EXPECT_EQ(dlg.Commands(), (std::vector<Event>{kCancel, kCancel, kDestroy}));
}

TEST(DialogEvents, FocusStartsOnTheFirstTabStopAndMnemonicsPressButtons) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    RunScripted(dlg, [&dlg](QtDialogHost& host) {
        // QApplication has no focus widget until a window is active, so the focus can be checked
        // only after this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.Window()));
        EXPECT_EQ(QApplication::focusWidget(), Control(host, IDC_LIST1));
        // The letters come from the button texts "&Open" and "Con&vert". The keys go to the window
        // and not to the buttons, so only the mnemonics can find the right ones.
        QTest::keyClick(host.Window(), Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(host.Window(), Qt::Key_V, Qt::AltModifier);
        // A mnemonic presses its button the way a click does, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&dlg] { return dlg.Commands().size() == 2; }));
        host.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.Commands(), (std::vector<Event>{{WM_COMMAND, BN_CLICKED, IDC_OPEN},
                                                  {WM_COMMAND, BN_CLICKED, IDC_CONVERT},
                                                  kDestroy}));
}

TEST(DialogEvents, EndingDuringInitialisationSkipsTheModalLoop) {
    // Ends the dialog from OnInitDialog, before DoModal has entered its loop. If the result were
    // not noticed there, DoModal would block for good, since no script or watchdog runs in this
    // test.
    class EndsAtOnce : public RecordingDialog {
    public:
        EndsAtOnce() : RecordingDialog(IDD_QUILLBOX_DIALOG) {}
        bool OnInitDialog() override {
            RecordingDialog::OnInitDialog();
            m_pHost->EndDialog(42);
            return true;
        }
    } dlg;
    QtDialogHost host(dlg, "gui_tests");
    EXPECT_EQ(host.DoModal(), 42);
    // WM_DESTROY still arrives, exactly once, so cleanup done there also runs for a dialog that
    // never got to its loop.
    EXPECT_EQ(dlg.Commands(), (std::vector<Event>{kDestroy}));
    EXPECT_EQ(dlg.GetHost(), nullptr) << "the host lets go of the dialog";
}

} // namespace
