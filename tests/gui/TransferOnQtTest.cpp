// A save copied between two real card files in the real window, written by the save prompt
// and found again, icon and all, once the target is read back.
#include "GuiTestSupport.h"

#include "CardSlots.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "gui/BitmapImage.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// QImage comparison also looks at the format, so both sides are brought to one format first. RGB32
// has no alpha, which keeps transparency out of the comparison.
QImage Pixels(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The save prompt answered OK, then its Save File dialog taken as it comes up (the card's own
// name), then the question whether to replace that file answered yes.
void AnswerSavePromptWithTheCardsOwnFile(int& nAnswered) {
    // Each answer is set up before the click or key press that brings up the next dialog, because
    // a modal dialog can hold that call until it is closed. The handlers keep a reference to
    // nAnswered, so the caller's counter has to outlive all three dialogs.
    WhenModal("QMessageBox", [&nAnswered](QWidget& prompt) {
        ++nAnswered;
        auto& box = static_cast<QMessageBox&>(prompt);
        EXPECT_EQ(box.text(), QString("Do you want to save 2nd Card?"));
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
        box.button(QMessageBox::Ok)->click();
    });
}

TEST(TransferOnQt, ACopiedSaveIsInTheTargetFileWithItsIconOnceClosedWithSaving) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    testsupport::TempDir dir;
    const std::string source = dir.File("source.mcd");
    const std::string target = dir.File("target.mcd");
    // The test works on copies because the target is written over, and the fixture cards have to
    // stay as they are for other tests.
    fs::copy_file(fixtures / "memcardpro-gt2-chains.mcd", source);
    fs::copy_file(fixtures / "three-block-ff-free.mcd", target);

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        auto* list1 = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        auto* list2 = static_cast<ListViewWidget*>(Control(host, IDC_LIST2));
        // This reference is still read after the second card has been closed and opened again, so
        // the first card must stay open to the end of the script.
        const CMemCard& from = testsupport::OpenInCurrentSlot(dlg, source, kFormatMCD);
        QTest::mouseClick(Control(host, IDC_MEMCARD2), Qt::LeftButton);
        testsupport::OpenInCurrentSlot(dlg, target, kFormatMCD);
        ASSERT_EQ(list2->count(), 1);
        // The first card is made current again, as the copies are to go from it to the second.
        QTest::mouseClick(Control(host, IDC_MEMCARD1), Qt::LeftButton);

        // The 4-block save by the button, the 3-block one by a double click on it.
        QTest::mouseClick(list1->viewport(), Qt::LeftButton, {},
                          list1->visualItemRect(list1->item(0)).center());
        QTest::mouseClick(Control(host, IDC_COPY), Qt::LeftButton);
        // Row 1 of the source is left out on purpose: rows 0 and 2 go over and land behind the one
        // save the target had, as entries 1 and 2.
        const QPoint third = list1->visualItemRect(list1->item(2)).center();
        QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, third);
        QTest::mouseDClick(list1->viewport(), Qt::LeftButton, {}, third);
        ASSERT_EQ(list2->count(), 3);
        EXPECT_EQ(list2->EntryText(1), from.m_records[0]->TitleText());
        EXPECT_EQ(list2->EntryText(2), from.m_records[2]->TitleText());
        EXPECT_EQ(list2->item(2)->toolTip(),
                  QString::fromStdString(from.m_records[2]->TitleText()));
        // Copying only reads the source, so its card must not count as modified.
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 0);

        QTest::mouseClick(Control(host, IDC_MEMCARD2), Qt::LeftButton);
        int nAnswered = 0;
        // This has to come before CloseCurrentCard, since the save prompt appears during that
        // call.
        AnswerSavePromptWithTheCardsOwnFile(nAnswered);
        dlg.CloseCurrentCard();
        EXPECT_EQ(nAnswered, 3) << "the prompt, the Save File dialog, the question to replace";
        ASSERT_EQ(dlg.m_pCard2, nullptr) << "the card was written and closed";
        ASSERT_EQ(list2->count(), 0);

        // The target is read from disk again, so the checks below see what was written and not
        // what the window held in memory.
        const CMemCard& reread = testsupport::OpenInCurrentSlot(dlg, target, kFormatMCD);
        ASSERT_EQ(list2->count(), 3);
        for (const int i : {1, 2}) {
            SCOPED_TRACE(i);
            // Entry 1 came from source record 0 and entry 2 from source record 2.
            const CMemRecord& want = *from.m_records[static_cast<std::size_t>(i == 1 ? 0 : 2)];
            const CMemRecord& got = *reread.m_records[static_cast<std::size_t>(i)];
            EXPECT_EQ(list2->EntryText(i), want.TitleText());
            // The list entry gives an image index, and the icon under that index must match the
            // picture made from the source record.
            EXPECT_EQ(Pixels(list2->SmallIcon(list2->EntryImage(i)).toImage()),
                      Pixels(BitmapImage::ToQImage(*want.m_pIcon1)));
            EXPECT_EQ(got.BlockCount(), want.BlockCount());
        }
        host.EndDialog(IDCANCEL);
    });
}

} // namespace
