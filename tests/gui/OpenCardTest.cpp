// Open and New on the real window: the real file dialog answered as a user answers it, the real
// list view filled.
#include "GuiTestSupport.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Types a name into the file dialog and presses Enter, as the user does.
void ChooseFile(QFileDialog& dialog, const std::string& path) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    QTest::keyClick(name, Qt::Key_Return);
}

// Whether an entry's picture (as the list draws it) is the bitmap, pixel for pixel.
bool SameIcon(const QVariant& decoration, const CBitmap& bitmap) {
    const QPixmap pixmap = decoration.canConvert<QPixmap>()
                               ? decoration.value<QPixmap>()
                               : decoration.value<QIcon>().pixmap(16, 16);
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.width() != 16 || image.height() != 16) {
        return false;
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = bitmap.GetPixel(x, y);
            if (image.pixel(x, y) != qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) {
                return false;
            }
        }
    }
    return true;
}

TEST(OpenOnQt, EveryFixtureCardListsItsSavesWithIconsAndTitles) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    std::vector<fs::path> cards;
    for (const auto& e : fs::directory_iterator(testsupport::FixturesDir())) {
        if (e.path().extension() != ".md") {
            cards.push_back(e.path());
        }
    }
    std::sort(cards.begin(), cards.end());

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        auto* list = static_cast<QListWidget*>(Control(host, IDC_LIST1));
        auto* open = static_cast<QPushButton*>(Control(host, IDC_OPEN));
        for (const auto& file : cards) {
            SCOPED_TRACE(file.filename().string());
            // Cards whose files have problems a save would change get one warning. The blocks
            // of deleted-chain-cleared-links.mcd that no save reaches are not: a save keeps
            // them for Restore.
            const bool bWarned = file.filename() == "dexdrive-short.gme";
            bool bAnswered = false;
            WhenModal("QFileDialog", [&](QWidget& w) {
                if (bWarned) {
                    WhenModal("QMessageBox", [&](QWidget& box) {
                        bAnswered = true;
                        static_cast<QMessageBox&>(box).accept();
                    });
                }
                ChooseFile(static_cast<QFileDialog&>(w), file.string());
            });
            QTest::mouseClick(open, Qt::LeftButton);
            EXPECT_EQ(bAnswered, bWarned);
            ASSERT_NE(dlg.m_pCard1, nullptr);
            const CMemCard& card = *dlg.m_pCard1;
            EXPECT_TRUE(fs::equivalent(card.m_strFileName, file)) << card.m_strFileName;
            ASSERT_EQ(list->count(), static_cast<int>(card.m_records.size()));
            EXPECT_EQ(host.GetDlgItemText(IDC_BLOCKCOUNT), std::to_string(list->count()));
            for (int i = 0; i < list->count(); ++i) {
                const CMemRecord& rec = *card.m_records[static_cast<std::size_t>(i)];
                const QString title = QString::fromStdString(rec.TitleText());
                EXPECT_EQ(list->item(i)->text(), title) << i;
                // A save the console deleted says so under its title.
                EXPECT_EQ(list->item(i)->toolTip(),
                          rec.IsConsoleDeleted() ? title + "\ndeleted on the console" : title)
                    << i;
                EXPECT_TRUE(SameIcon(list->item(i)->data(Qt::DecorationRole), *rec.m_pIcon1)) << i;
            }
            if (file.filename() == "full-15-saves-jp.mcr") {
                EXPECT_EQ(list->item(6)->text(),
                          QString::fromUtf8("ドラキュラX-1 PASS 城入り口 2%"));
            }
            QTest::mouseClick(static_cast<QPushButton*>(Control(host, IDC_CLOSE)), Qt::LeftButton);
            EXPECT_EQ(list->count(), 0);
        }
        host.EndDialog(IDCANCEL);
    });
}

TEST(NewOnQt, TheCardTypeDialogAndTheSaveDialogMakeACardOfTheChosenFormat) {
    testsupport::TempDir dir;
    const std::string path = dir.File("fresh.gme");
    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        // The card-type dialog is a window built from its own template, like the main one.
        WhenModal("DialogWindow", [&](QWidget& widget) {
            auto& types = static_cast<DialogWindow&>(widget);
            QTest::mouseClick(types.ControlWidget(IDC_TYPE_GME), Qt::LeftButton);
            WhenModal("QFileDialog",
                      [&](QWidget& w) { ChooseFile(static_cast<QFileDialog&>(w), path); });
            QTest::mouseClick(types.ControlWidget(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(static_cast<QPushButton*>(Control(host, IDC_NEW)), Qt::LeftButton);
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_nFormat, kFormatGME);
        EXPECT_EQ(host.GetDlgItemText(IDC_FILENAME), path);
        EXPECT_EQ(host.GetDlgItemText(IDC_BLOCKCOUNT), "0");
        host.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(testsupport::ReadBytes(path).size(), kGmeHeaderSize + cardlayout::kImageSize);
}

} // namespace
