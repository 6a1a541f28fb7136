// The modal prompts the handlers open, driven for real: a timer answers each one.
#include "GuiTestSupport.h"

#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test calls one prompt method of the host, which blocks until its window closes. AnswerModal
// therefore arms the answer first and then makes the call, so the answer runs while the call is
// still waiting, and the checks after it see what the call gave back. Every answer has to close
// its window, or the call would not return. The recording dialog is not run here: it is declared
// before the host because the host is built on it, and it is destroyed after it.
class Prompts : public ::testing::Test {
protected:
    RecordingDialog dlg{IDD_QUILLBOX_DIALOG};
    QtDialogHost host{dlg, "gui_tests"};
};

TEST_F(Prompts, MessageBoxesShowTextCaptionButtonsAndIcon) {
    struct Case {
        const char* name;
        UINT type;
        // The first entry is also the button expected to be the default, so the MB_DEFBUTTON2 rows
        // put No before Yes. The order has no other meaning, since both lists are sorted before
        // they are compared.
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press; // NoButton: press Esc
        int expected;
    };
    // Esc gives IDCANCEL where the box has a Cancel button, and IDOK where OK is the sole button.
    // The row with No as the default shows that Esc does not follow the default: it expects
    // IDCANCEL and not IDNO.
    const Case cases[] = {
        {"OK/Cancel, no icon, OK",
         MB_OKCANCEL,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         IDOK},
        {"OK/Cancel, Esc",
         MB_OKCANCEL,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::NoIcon,
         QMessageBox::NoButton,
         IDCANCEL},
        {"Yes/No with a question",
         MB_YESNO | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::Question,
         QMessageBox::No,
         IDNO},
        {"Yes/No/Cancel, No",
         MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Question,
         QMessageBox::No,
         IDNO},
        {"Yes/No/Cancel, Esc",
         MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Question,
         QMessageBox::NoButton,
         IDCANCEL},
        {"OK only, Esc answers OK",
         MB_OK | MB_ICONINFORMATION,
         {QMessageBox::Ok},
         QMessageBox::Information,
         QMessageBox::NoButton,
         IDOK},
        {"Yes/No/Cancel, No the default, Esc",
         MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
         {QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel},
         QMessageBox::Warning,
         QMessageBox::NoButton,
         IDCANCEL},
        {"Yes/No/Cancel, No",
         MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
         {QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel},
         QMessageBox::Warning,
         QMessageBox::No,
         IDNO},
        {"stop sign",
         MB_OK | MB_ICONHAND,
         {QMessageBox::Ok},
         QMessageBox::Critical,
         QMessageBox::Ok,
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects 0, so a call that gave no answer cannot pass for one that did.
        int result = 0;
        AnswerModal<QMessageBox>(
            [&c](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), QString("Save File"));
                EXPECT_EQ(box.text(), QString("Do you want to save 1st Card?"));
                EXPECT_EQ(box.icon(), c.icon);
                QList<QMessageBox::StandardButton> shown;
                // The box hands out its buttons in an order that depends on the platform's layout,
                // hence the sorting below.
                for (QAbstractButton* button : box.buttons()) {
                    shown << box.standardButton(button);
                }
                std::sort(shown.begin(), shown.end());
                QList<QMessageBox::StandardButton> wanted = c.buttons;
                std::sort(wanted.begin(), wanted.end());
                EXPECT_EQ(shown, wanted);
                EXPECT_EQ(box.defaultButton(), box.button(c.buttons.front()));
                // Esc is sent to the box itself, which picks the answer, while a named button is
                // clicked directly.
                if (c.press == QMessageBox::NoButton) {
                    QTest::keyClick(&box, Qt::Key_Escape);
                } else {
                    box.button(c.press)->click();
                }
            },
            [&] {
                result = host.MessageBox("Do you want to save 1st Card?", "Save File", c.type);
            });
        EXPECT_EQ(result, c.expected);
    }
}

// The title is the name the fixture gave the host. The call passes MB_OK without an icon flag and
// still expects the warning icon, so the host has to supply that icon itself. The non-Latin text
// checks that the string is read as UTF-8.
TEST_F(Prompts, TheApplicationsMessageBoxWarnsUnderTheApplicationsName) {
    int result = 0;
    AnswerModal<QMessageBox>(
        [](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QString("gui_tests"));
            EXPECT_EQ(box.text(), QString::fromUtf8("另一卡文件相同!"));
            EXPECT_EQ(box.icon(), QMessageBox::Warning);
            ASSERT_EQ(box.buttons().size(), 1);
            box.buttons().front()->click();
        },
        [&] { result = host.AfxMessageBox("另一卡文件相同!", MB_OK); });
    EXPECT_EQ(result, IDOK);
}

// An optional keeps a cancelled prompt apart from a line that was accepted empty.
TEST_F(Prompts, TextPromptStartsWithTheTextAndGivesBackTheLineOrNothing) {
    std::optional<std::string> answer;
    AnswerModal<QInputDialog>(
        [](QInputDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString("Edit Comment"));
            EXPECT_EQ(dialog.labelText(), QString("Comment:"));
            EXPECT_EQ(dialog.textValue(), QString("Level 3"));
            dialog.setTextValue("Level 4");
            dialog.accept();
        },
        [&] { answer = host.PromptText("Edit Comment", "Comment:", "Level 3"); });
    EXPECT_EQ(answer, std::optional<std::string>("Level 4"));
    // The answer still holds "Level 4" from the first prompt, so finding nothing afterwards proves
    // that the cancelled call replaced it.
    AnswerModal<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); },
                              [&] { answer = host.PromptText("Edit Comment", "Comment:", ""); });
    EXPECT_EQ(answer, std::nullopt);
}

// Puts a name into the dialog's name field, which has the focus as when the user types it
// (only then does a new name replace the file picked before), and presses Enter. The name is
// set whole, so no completion pops up to take the Enter.
void TypeName(QLineEdit& name, const char* text) {
    name.setFocus(Qt::OtherFocusReason);
    name.setText(QString::fromUtf8(text));
    QTest::keyClick(&name, Qt::Key_Return);
}

TEST_F(Prompts, FileDialogShowsTheDescriptionsAndMatchesPatternsInAnyCase) {
    QTemporaryDir dir;
    // Three names match *.MCD in different letter case and two do not match, so the first listing
    // shows both that case is ignored and that the filter works.
    for (const char* name : {"A.MCD", "b.mcd", "c.Mcd", "d.gme", "notes.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder is listed under either file type, so "sub" is expected in both listings.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

    FileDialogRequest request;
    // False asks for a save dialog, which is why a name that does not exist yet can be accepted
    // below.
    request.bOpenFileDialog = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.fileName = dir.filePath("b.mcd").toStdString();
    // The filter is a run of description and pattern pairs, each part ended by a bar. These two
    // pairs give two entries in the type box, and the space before the bar stays part of the
    // description.
    request.filter = "Bleem Memory File (*.MCD) |*.MCD|All Files (*.*) |*.*|";

    std::optional<std::string> result;
    AnswerModal<QFileDialog>(
        [&](QFileDialog& dialog) {
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            ASSERT_EQ(types->count(), 2);
            EXPECT_EQ(types->itemText(0), QString("Bleem Memory File (*.MCD) "));
            EXPECT_EQ(types->itemText(1), QString("All Files (*.*) "));
            EXPECT_EQ(ListedNames(dialog), QStringList({"A.MCD", "b.mcd", "c.Mcd", "sub"}));

            // Choosing the other type the way the user does.
            types->setCurrentIndex(1);
            // Setting the index from code does not send activated, which Qt keeps for a user's
            // choice. The dialog changes its filter on that signal, so the test sends it by hand.
            emit types->activated(1);
            EXPECT_EQ(ListedNames(dialog),
                      QStringList({"A.MCD", "b.mcd", "c.Mcd", "d.gme", "notes.txt", "sub"}));

            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QString("b.mcd")) << "the initial name, whatever the type";
            // The folder has been read by now, so the initial name cannot come back over this one.
            // No such file exists, so no question about replacing it appears despite
            // OFN_OVERWRITEPROMPT.
            TypeName(*name, "fresh.mcd");
        },
        [&] { result = host.DoFileDialog(request); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, dir.filePath("fresh.mcd").toStdString());

    // Cancelled, the dialog gives nothing.
    AnswerModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); },
                             [&] { result = host.DoFileDialog(request); });
    EXPECT_FALSE(result.has_value());

    // Choosing an existing file asks before it is replaced; that question is answered yes.
    AnswerModal<QFileDialog>(
        [](QFileDialog& dialog) {
            // The request still starts on b.mcd. Waiting until the folder is read keeps a late
            // selection of that file from taking the place of the typed A.MCD.
            WaitForListing(dialog);
            EXPECT_TRUE(TypeSaveName(dialog, "A.MCD", true, true, WhenModal));
        },
        [&] { result = host.DoFileDialog(request); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, dir.filePath("A.MCD").toStdString());
}

TEST_F(Prompts, CardTypeDialogOpensOnTheFormatAndOkTakesTheChoice) {
    // The position in this array is the format number that DoCardTypeDialog takes and gives back:
    // 4 stands for IDC_TYPE_GME.
    const int group[] = {IDC_TYPE_MCD, IDC_TYPE_MEM, IDC_TYPE_MLB,
                         IDC_TYPE_MC,  IDC_TYPE_GME, IDC_TYPE_DDF};
    auto radio = [](QWidget& window, int nId) {
        return static_cast<QRadioButton*>(static_cast<DialogWindow&>(window).ControlWidget(nId));
    };
    struct Case {
        const char* name;
        int start;
        int click;   // index to click, -1 for none
        // Two values are not pressed as keys: Key_unknown clicks OK and Key_Close closes the
        // window. Any other key goes to the radio button just clicked.
        Qt::Key key; // how the dialog ends
        int expectedResult;
        int expectedFormat;
    };
    const Case cases[] = {
        {"OK takes the clicked button", 0, 4, Qt::Key_unknown, IDOK, 4},
        {"Enter on a radio button presses OK", 4, 1, Qt::Key_Return, IDOK, 1},
        {"Esc leaves the format alone", 4, 2, Qt::Key_Escape, IDCANCEL, 4},
        {"the close box too", 3, 0, Qt::Key_Close, IDCANCEL, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog reads its starting choice from this variable and writes it back on OK alone.
        // In the Esc row it starts at 4, button 2 is clicked, and it must still be 4 afterwards.
        int format = c.start;
        int result = 0;
        AnswerModal<DialogWindow>(
            [&](DialogWindow& window) {
                EXPECT_EQ(window.windowTitle(), QString("Dialog"));
                for (int i = 0; i < 6; ++i) {
                    EXPECT_EQ(radio(window, group[i])->isChecked(), i == c.start) << i;
                }
                auto* ok = static_cast<QPushButton*>(window.ControlWidget(IDOK));
                EXPECT_TRUE(ok->isDefault());
                QRadioButton* chosen = radio(window, group[c.click]);
                QTest::mouseClick(chosen, Qt::LeftButton);
                EXPECT_TRUE(chosen->isChecked());
                // The buttons exclude each other: with start 0 and click 4, button 0 must now be
                // off. The second condition excuses a row that clicks its starting button, which
                // rightly stays checked.
                EXPECT_FALSE(radio(window, group[c.start])->isChecked() && c.click != c.start);
                if (c.key == Qt::Key_unknown) {
                    QTest::mouseClick(ok, Qt::LeftButton);
                } else if (c.key == Qt::Key_Close) {
                    window.close();
                } else {
                    // The key goes to the radio button and not to OK, so Return has to reach the
                    // default button through the dialog.
                    QTest::keyClick(chosen, c.key);
                }
            },
            [&] { result = host.DoCardTypeDialog(format); });
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(format, c.expectedFormat);
    }
}

TEST_F(Prompts, PopupMenuReturnsTheChosenCommandOrNothing) {
    for (const bool choose : {true, false}) {
        // Starts at -1 because 0 is a real result here, meaning that nothing was chosen.
        int chosen = -1;
        AnswerModal<QMenu>(
            [choose](QMenu& menu) {
                // The menu's own three items first, then the commands the program added.
                const QList<QAction*> actions = menu.actions();
                // The expected count and the later texts come from the template itself, so a
                // command added there needs no change here. The first four texts are spelled out,
                // which also pins their order.
                const auto& items = SaveListMenu().popups[0].items;
                ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
                EXPECT_EQ(actions[0]->text(), QString("&Cut"));
                EXPECT_EQ(actions[1]->text(), QString("&Restore"));
                EXPECT_EQ(actions[2]->text(), QString("C&opy"));
                EXPECT_EQ(actions[3]->text(), QString("Info"));
                for (std::size_t i = 4; i < items.size(); ++i) {
                    EXPECT_EQ(actions[static_cast<qsizetype>(i)]->text(),
                              QString::fromStdString(items[i].text));
                }
                if (choose) {
                    // Return triggers the highlighted item, so Cut is made the active one first.
                    menu.setActiveAction(actions[0]);
                    QTest::keyClick(&menu, Qt::Key_Return);
                } else {
                    QTest::keyClick(&menu, Qt::Key_Escape);
                }
            },
            [&] {
                chosen = host.TrackPopupMenu(SaveListMenu(), 0, TPM_LEFTALIGN, {100, 100});
            });
        EXPECT_EQ(chosen, choose ? ID_POPUP_CUT : 0);
    }
    // No answer is armed for this call, as it has to return at once without opening a menu.
    EXPECT_EQ(host.TrackPopupMenu(SaveListMenu(), 1, TPM_LEFTALIGN, {0, 0}), 0)
        << "a submenu that is not there shows nothing";
}

TEST_F(Prompts, AGreyedPopupItemIsShownButCannotBeChosen) {
    MenuTemplate menu = SaveListMenu();
    // The test greys the item in its own copy of the template and passes that copy to the host.
    menu.popups[0].items[1].bGrayed = true; // Restore
    int chosen = -1;
    AnswerModal<QMenu>(
        [&menu](QMenu& shown) {
            const QList<QAction*> actions = shown.actions();
            ASSERT_EQ(actions.size(), static_cast<qsizetype>(menu.popups[0].items.size()));
            EXPECT_TRUE(actions[0]->isEnabled());
            EXPECT_FALSE(actions[1]->isEnabled());
            shown.setActiveAction(actions[1]);
            QTest::keyClick(&shown, Qt::Key_Return);
            // Return on a disabled item may leave the menu open. Esc then closes it, since
            // TrackPopupMenu would otherwise keep waiting; if the menu has already gone, no key is
            // sent.
            if (shown.isVisible()) {
                QTest::keyClick(&shown, Qt::Key_Escape);
            }
        },
        [&] {
            chosen = host.TrackPopupMenu(menu, 0, TPM_LEFTALIGN, {100, 100});
        });
    // A greyed item gives the same 0 as a dismissed menu, and the starting -1 shows that the call
    // did return it.
    EXPECT_EQ(chosen, 0);
}

} // namespace
