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

// What the list shows for a title: its printable ASCII bytes, anything else as U+FFFD.
QString Shown(const std::string& title) {
    QString text;
    for (const char ch : title) {
        const auto c = static_cast<unsigned char>(ch);
        text += c >= 0x20 && c <= 0x7E ? QChar(c) : QChar(0xFFFD);
    }
    return text;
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
            WhenModal("QFileDialog",
                      [&](QWidget& w) { ChooseFile(static_cast<QFileDialog&>(w), file.string()); });
            // A short card is read all the same, and the user is told so once.
            // The dialog hands over the path in its own spelling, which the note repeats.
            const auto read = testsupport::LoadCard(
                file.string(), CardFormatFromExtension(FileExtension(file.string())));
            const std::string note = read->LoadNote();
            if (!note.empty()) {
                WhenModal("QMessageBox", [&](QWidget& w) {
                    auto& box = static_cast<QMessageBox&>(w);
                    EXPECT_TRUE(box.text().endsWith(
                        QString::fromStdString(note.substr(file.string().size()))))
                        << box.text().toStdString();
                    EXPECT_TRUE(box.text().contains(QString::fromStdString(file.filename())));
                    box.button(QMessageBox::Ok)->click();
                });
            }
            QTest::mouseClick(open, Qt::LeftButton);
            ASSERT_NE(dlg.m_pCard1, nullptr);
            const CMemCard& card = *dlg.m_pCard1;
            EXPECT_TRUE(fs::equivalent(card.m_strFileName, file)) << card.m_strFileName;
            ASSERT_EQ(list->count(), static_cast<int>(card.m_records.size()));
            EXPECT_EQ(host.GetDlgItemText(IDC_BLOCKCOUNT), std::to_string(list->count()));
            for (int i = 0; i < list->count(); ++i) {
                const CMemRecord& rec = *card.m_records[static_cast<std::size_t>(i)];
                EXPECT_EQ(list->item(i)->text(), Shown(rec.m_strTitle)) << i;
                EXPECT_TRUE(SameIcon(list->item(i)->data(Qt::DecorationRole), *rec.m_pIcon1)) << i;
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
