// The preview frame of the real main window. This suite also runs on a screen scaled by 2
// (gui_scaled_tests): the enlarged icon must come out as sharp blocks at any scale.
#include "GuiTestSupport.h"

#include "CardSlots.h"
#include "IconPattern.h"

#include "app/CQuillboxDlg.h"
#include "gui/ClientOverlay.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using testing::AnyOf;
using testing::Each;
using testsupport::CardWithSaves;
using testsupport::FindBlocks;
using testsupport::IconPattern;
using testsupport::PaintIconPattern;
using testsupport::Picture;
using testsupport::PictureDifference;
using testsupport::PutInCurrentSlot;

// The scale the suite runs at: the scaled suite's main sets it, for any other run the
// environment may.
qreal ExpectedScale() {
#ifdef QUILLBOX_TEST_SCALE
    return QUILLBOX_TEST_SCALE;
#else
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
#endif
}

// Three saves in the current slot, save i showing icon pattern i.
void PutPatterned(CQuillboxDlg& dlg) {
    auto card = CardWithSaves({"ALPHA", "BRAVO", "CHARLIE"});
    int seed = 0;
    for (auto& rec : card->m_records) {
        PaintIconPattern(*rec, seed++);
    }
    PutInCurrentSlot(dlg, std::move(card));
}

// Where the picture goes: inside the frame control, 2 pixels in on every side.
QRect PictureRect(QtDialogHost& host) {
    return Control(host, IDC_PREVIEW)->geometry().adjusted(2, 2, -2, -2);
}

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The device pixels of a logical rectangle of an image that may be scaled.
Picture DevicePixels(const QImage& image, const QRect& logical) {
    const qreal scale = image.devicePixelRatio();
    const QRect rect(QPoint(qRound(logical.left() * scale), qRound(logical.top() * scale)),
                     QSize(qRound(logical.width() * scale), qRound(logical.height() * scale)));
    Picture picture;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto& row = picture.emplace_back();
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            row.push_back(RGB(static_cast<std::uint8_t>(c.red()),
                              static_cast<std::uint8_t>(c.green()),
                              static_cast<std::uint8_t>(c.blue())));
        }
    }
    return picture;
}

TEST(PreviewOnQt, AfterAPaintTheFrameShowsTheFocusedIconAsSharpBlocksAtTheScreensScale) {
    CQuillboxDlg dlg;
    RunScripted(dlg, [&dlg](QtDialogHost& host) {
        PutPatterned(dlg);
        static_cast<QListWidget*>(Control(host, IDC_LIST1))->setCurrentRow(1);

        const QImage shot = host.Window()->grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        ASSERT_EQ(scale, ExpectedScale());
        const QRect frame = PictureRect(host);
        const auto blocks = FindBlocks(DevicePixels(shot, frame));
        EXPECT_EQ(PictureDifference(blocks.pixels, IconPattern(1)), "");

        // Each icon pixel covers frame / 16 logical pixels, rounded down or up, and each of
        // those is a whole square of device pixels: nothing blended at the edges.
        const int across = static_cast<int>(frame.width() / 16 * scale);
        const int down = static_cast<int>(frame.height() / 16 * scale);
        EXPECT_THAT(blocks.widths, Each(AnyOf(across, across + static_cast<int>(scale))));
        EXPECT_THAT(blocks.heights, Each(AnyOf(down, down + static_cast<int>(scale))));
        host.EndDialog(IDCANCEL);
    });
}

TEST(PreviewOnQt, ASlotSwitchKeepsThePictureUntilTheFrameIsPaintedAgain) {
    CQuillboxDlg dlg;
    RunScripted(dlg, [&dlg](QtDialogHost& host) {
        PutPatterned(dlg);
        static_cast<QListWidget*>(Control(host, IDC_LIST1))->setCurrentRow(2);
        const QRect frame = PictureRect(host);
        const QImage& drawn = host.Window()->Overlay()->Image();
        const QPoint corner = frame.topLeft();
        ASSERT_EQ(drawn.pixelColor(corner), ToQColor(IconPattern(2)[0][0]))
            << "the change of entry drew nothing";

        // MemCard2 holds no card: the switch draws nothing and takes nothing away.
        QTest::mouseClick(static_cast<QPushButton*>(Control(host, IDC_MEMCARD2)), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(dlg.m_nCurSlot, 1);
        EXPECT_EQ(drawn.pixelColor(corner).alpha(), 255);

        // A paint of the frame erases it, and with no card nothing is drawn again.
        host.Window()->repaint(frame);
        EXPECT_EQ(drawn.pixelColor(corner).alpha(), 0);
        host.EndDialog(IDCANCEL);
    });
}

} // namespace
