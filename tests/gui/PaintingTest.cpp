// Drawing on the client area: what a handler draws shows above the controls, on paints and
// outside them.
#include "GuiTestSupport.h"

#include "gui/ClientOverlay.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Draws a 2 x 2 chequer at (x, y) and stretches it to 40 x 20.
void DrawChequer(IDialogHost& host, int x, int y) {
    auto dc = host.GetClientDC();
    dc->SetPixelV(x, y, RGB(255, 0, 0));
    dc->SetPixelV(x + 1, y, RGB(0, 255, 0));
    dc->SetPixelV(x, y + 1, RGB(0, 0, 255));
    dc->SetPixelV(x + 1, y + 1, RGB(255, 255, 255));
    dc->StretchBlt(CRect{x, y, x + 40, y + 20}, CRect{x, y, x + 2, y + 2});
}

TEST(Painting, WhatPaintsDrawShowsAboveTheControls) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    QPoint at;
    dlg.onPaint = [&at](IDialogHost& host) { DrawChequer(host, at.x(), at.y()); };
    RunScripted(dlg, [&](QtDialogHost& host) {
        // Right over the disabled preview edit, which paints itself before we do.
        at = Control(host, IDC_PREVIEW)->geometry().topLeft() + QPoint(2, 2);
        const QImage shot = host.Window()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(at + QPoint(5, 5)), QColor(255, 0, 0));
        EXPECT_EQ(shot.pixelColor(at + QPoint(25, 5)), QColor(0, 255, 0));
        EXPECT_EQ(shot.pixelColor(at + QPoint(5, 15)), QColor(0, 0, 255));
        EXPECT_EQ(shot.pixelColor(at + QPoint(39, 19)), QColor(255, 255, 255));
        host.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(dlg.events.empty());
    EXPECT_EQ(dlg.events.front(), (Event{WM_PAINT, 0, 0}));
}

TEST(Painting, DrawingOutsideAPaintShowsAndThePaintOfThatAreaErasesIt) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    RunScripted(dlg, [](QtDialogHost& host) {
        DrawChequer(host, 10, 10);
        const QImage& drawn = host.Window()->Overlay()->Image();
        EXPECT_EQ(drawn.pixelColor(12, 12), QColor(255, 0, 0));
        // The stretch repeats pixels: each source pixel covers 20 x 10 pixels, never blended.
        EXPECT_EQ(drawn.pixelColor(29, 19), QColor(255, 0, 0));
        EXPECT_EQ(drawn.pixelColor(30, 19), QColor(0, 255, 0));
        EXPECT_EQ(drawn.pixelColor(29, 20), QColor(0, 0, 255));

        // Showing it repaints the dialog beneath the see-through overlay; that must not wipe it.
        QTest::qWait(50);
        EXPECT_EQ(drawn.pixelColor(12, 12), QColor(255, 0, 0));

        // A later paint of that area with nothing to draw leaves it empty.
        host.Window()->repaint(QRect(0, 0, 100, 100));
        EXPECT_EQ(drawn.pixelColor(12, 12).alpha(), 0);
        host.EndDialog(IDCANCEL);
    });
}

TEST(Painting, ErasingTakesAwayWhatWasDrawnThereOnly) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    RunScripted(dlg, [](QtDialogHost& host) {
        DrawChequer(host, 10, 10);
        QTest::qWait(50);
        host.GetClientDC()->EraseRect(CRect{10, 10, 30, 30});
        const QImage& drawn = host.Window()->Overlay()->Image();
        EXPECT_EQ(drawn.pixelColor(15, 15).alpha(), 0);
        EXPECT_EQ(drawn.pixelColor(35, 15), QColor(0, 255, 0));
        host.EndDialog(IDCANCEL);
    });
}

} // namespace
