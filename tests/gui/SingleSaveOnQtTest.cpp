// Export, Save Icon and Import from the real popup menu of the real window, the real file
// dialog answered as a user answers it: a save of a real card goes out to a file and into
// another card, and its icon into a PNG whose pixels are the decoded icon.
#include "GuiTestSupport.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "gui/BitmapImage.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A right click on entry nIndex of the list, then the popup's item of that text chosen, then
// path typed into the file dialog the command opens.
void ChooseFromPopup(ListViewWidget* list, int nIndex, const QString& item,
                     const std::string& path) {
    const QPoint where = list->visualItemRect(list->item(nIndex)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
    WhenModal("QMenu", [item, path](QWidget& widget) {
        auto& menu = static_cast<QMenu&>(widget);
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->text() == item) {
                chosen = action;
            }
        }
        ASSERT_NE(chosen, nullptr) << item.toStdString();
        WhenModal("QFileDialog", [path](QWidget& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
        menu.setActiveAction(chosen);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list->viewport(), &event);
}

// The decoded icon frames side by side.
QImage IconFrames(const CMemRecord& rec, int nFrames) {
    const CBitmap* icons[] = {rec.m_pIcon1.get(), rec.m_pIcon2.get(), rec.m_pIcon3.get()};
    QImage strip(16 * nFrames, 16, QImage::Format_RGB32);
    for (int f = 0; f < nFrames; ++f) {
        const QImage frame = BitmapImage::ToQImage(*icons[f]);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                strip.setPixel(16 * f + x, y, frame.pixel(x, y));
            }
        }
    }
    return strip;
}

TEST(SingleSaveOnQt, ASaveGoesOutToAFileAndIntoAnotherCardAndItsIconIntoAPng) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    testsupport::TempDir dir;
    const std::string source = dir.File("source.mcd");
    const std::string target = dir.File("target.mcd");
    fs::copy_file(fixtures / "memcardpro-gt2-chains.mcd", source);
    fs::copy_file(fixtures / "three-block-ff-free.mcd", target);

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        auto* list1 = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        const CMemCard& from = testsupport::OpenInCurrentSlot(dlg, source, kFormatMCD);
        const CMemRecord& save = *from.LiveRecord(1); // 6 blocks, a 3-frame icon
        ASSERT_EQ(save.BlockCount(), 6);

        ChooseFromPopup(list1, 1, QStringLiteral("&Export..."), dir.File("replay"));
        ASSERT_TRUE(fs::exists(dir.File("replay.mcs")));
        EXPECT_EQ(fs::file_size(dir.File("replay.mcs")), 128u + 6u * 8192u);

        ChooseFromPopup(list1, 1, QStringLiteral("Save &Icon..."), dir.File("replay"));
        const QImage png(QString::fromStdString(dir.File("replay.png")), "PNG");
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), IconFrames(save, 3));

        // Into the other card, which must stand in MemCard1 for the popup.
        const std::string title = save.m_strTitle;
        std::vector<cardlayout::Block> blocks;
        for (int i = 0; i < save.BlockCount(); ++i) {
            blocks.push_back(save.BlockData(i));
        }
        const QImage icon = BitmapImage::ToQImage(*save.m_pIcon1);
        dlg.CloseCurrentCard();
        const CMemCard& into = testsupport::OpenInCurrentSlot(dlg, target, kFormatMCD);
        ASSERT_EQ(list1->count(), 1);
        ChooseFromPopup(list1, 0, QStringLiteral("I&mport..."), dir.File("replay.mcs"));
        ASSERT_EQ(list1->count(), 2);
        EXPECT_EQ(list1->EntryText(1), title);
        EXPECT_EQ(
            list1->SmallIcon(list1->EntryImage(1)).toImage().convertToFormat(QImage::Format_RGB32),
            icon);
        ASSERT_EQ(into.m_bModified, 1);

        // Written back, the card holds all six blocks of the save.
        dlg.m_pCard1->SaveFile(target, kFormatMCD);
        dlg.m_pCard1->m_bModified = 0;
        const auto reread = testsupport::LoadCard(target, kFormatMCD);
        ASSERT_EQ(reread->CountLiveRecords(), 2);
        const CMemRecord& copy = *reread->LiveRecord(1);
        ASSERT_EQ(copy.BlockCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(copy.BlockData(i), blocks[static_cast<std::size_t>(i)]) << "block " << i;
        }
        host.EndDialog(IDCANCEL);
    });
}

// The window writes colour value 0x0000, which the console leaves undrawn, with alpha 0 and
// every other pixel with alpha 255, while its own lists go on showing the icon opaque.
TEST(SingleSaveOnQt, SaveIconLeavesColourValueZeroTransparentInThePng) {
    testsupport::SaveSpec s;
    s.clut[0] = 0x0000;
    s.clut[1] = 0x8000; // black, but drawn
    s.iconByte = 0x10;  // entries 0 and 1 alternate along each row
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("card.mcd"),
                            testsupport::CardBuilder().Save(0, s).File(kFormatMCD));

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        auto* list1 = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
        const CMemCard& card =
            testsupport::OpenInCurrentSlot(dlg, dir.File("card.mcd"), kFormatMCD);
        ChooseFromPopup(list1, 0, QStringLiteral("Save &Icon..."), dir.File("icon"));

        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&image, dir.File("icon.png").c_str()), 0);
        EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "an RGBA file";
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
        ASSERT_EQ(image.width, 16u);
        ASSERT_EQ(image.height, 16u);
        for (std::size_t i = 0; i < 16 * 16; ++i) {
            ASSERT_EQ(rgba[4 * i + 3], i % 2 == 0 ? 0 : 255) << "pixel " << i;
        }

        const QImage shown = list1->SmallIcon(list1->EntryImage(0)).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  BitmapImage::ToQImage(*card.LiveRecord(0)->m_pIcon1));
        EXPECT_FALSE(shown.hasAlphaChannel()) << "the list shows the icon opaque";
        host.EndDialog(IDCANCEL);
    });
}

} // namespace
