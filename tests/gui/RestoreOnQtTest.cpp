// A save the console deleted, on a real card in the real window: greyed with its note, brought
// back by Restore in the popup menu, and found in use once the card is written and read again.
#include "GuiTestSupport.h"

#include "CardFiles.h"
#include "CardSlots.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool LooksGreyed(const ListViewWidget& list, int row) {
    const QVariant brush = list.item(row)->data(Qt::ForegroundRole);
    return brush.isValid() && brush.value<QBrush>().color() ==
                                  list.palette().color(QPalette::Disabled, QPalette::Text);
}

// A right click on entry row as the mouse makes it: the press focuses the entry, then the
// context menu event asks for the popup.
void RightClick(ListViewWidget& list, int row) {
    const QPoint where = list.visualItemRect(list.item(row)).center();
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, where);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, where, list.viewport()->mapToGlobal(where));
    QApplication::sendEvent(list.viewport(), &menu);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, where);
}

// Chooses the popup's item with this text, which must be enabled as said.
void ChooseFromPopup(const QString& text, bool bEnabled) {
    WhenModal("QMenu", [text, bEnabled](QWidget& widget) {
        auto& menu = static_cast<QMenu&>(widget);
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                EXPECT_EQ(action->isEnabled(), bEnabled) << text.toStdString();
                if (bEnabled) {
                    menu.setActiveAction(action);
                    QTest::keyClick(&menu, Qt::Key_Return);
                    return;
                }
            }
        }
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
}

TEST(RestoreOnQt, ADeletedSaveIsGreyedAndRestoreBringsItBackIntoTheFile) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    testsupport::TempDir dir;
    const std::string card = dir.File("card.mcd");
    fs::copy_file(fixtures / "deleted-chain-cleared-links.mcd", card);

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        auto& list = *static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        testsupport::OpenInCurrentSlot(dlg, card, kFormatMCD);
        ASSERT_EQ(list.count(), 2);
        EXPECT_TRUE(LooksGreyed(list, 0));
        // Each entry's tool tip is its whole title; the deleted one says so under it.
        const QString vagrant = QString::fromStdString(dlg.m_pCard1->m_records[0]->TitleText());
        const QString army = QString::fromStdString(dlg.m_pCard1->m_records[1]->TitleText());
        EXPECT_EQ(list.item(0)->toolTip(), vagrant + "\ndeleted on the console");
        EXPECT_FALSE(LooksGreyed(list, 1));
        EXPECT_EQ(list.item(1)->toolTip(), army);

        ChooseFromPopup("&Restore", false);
        RightClick(list, 1);
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 0);

        ChooseFromPopup("&Restore", true);
        RightClick(list, 0);
        EXPECT_FALSE(LooksGreyed(list, 0));
        EXPECT_EQ(list.item(0)->toolTip(), vagrant);
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 1);

        // Closed with saving into its own file.
        int nAnswered = 0;
        WhenModal("QMessageBox", [&nAnswered](QWidget& prompt) {
            ++nAnswered;
            WhenModal("QFileDialog", [&nAnswered](QWidget& dialog) {
                ++nAnswered;
                WhenModal("QMessageBox", [&nAnswered](QWidget& replace) {
                    ++nAnswered;
                    static_cast<QMessageBox&>(replace).button(QMessageBox::Yes)->click();
                });
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(name, Qt::Key_Return);
            });
            static_cast<QMessageBox&>(prompt).button(QMessageBox::Ok)->click();
        });
        dlg.CloseCurrentCard();
        EXPECT_EQ(nAnswered, 3);
        host.EndDialog(IDCANCEL);
    });

    const auto back = testsupport::LoadCard(card, kFormatMCD);
    ASSERT_EQ(back->CountLiveRecords(), 2);
    EXPECT_FALSE(back->LiveRecord(0)->IsConsoleDeleted());
    EXPECT_EQ(back->LiveRecord(0)->BlockCount(), 3);
    EXPECT_EQ(back->CountConsoleDeleted(), 0);
}

} // namespace
