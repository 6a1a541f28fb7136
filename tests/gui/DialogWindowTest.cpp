// The main window as the Qt host builds it from template 131: its controls, texts, geometry,
// tab order and focus.
#include "GuiTestSupport.h"

#include "gui/ClientOverlay.h"
#include "gui/DialogUnits.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MainWindowLayout : public ::testing::Test {
protected:
    RecordingDialog dlg{IDD_QUILLBOX_DIALOG};
    QtDialogHost host{dlg, "gui_tests"};
    DialogWindow& window = *host.Window();

    QRect Geometry(int nId) { return Control(host, nId)->geometry(); }
};

TEST_F(MainWindowLayout, EveryControlHasItsKindAndText) {
    struct Expected {
        int id;
        const char* className;
        const char* text;
    };
    const Expected table[] = {
        {IDC_LIST1, "ListViewWidget", ""},
        {IDC_MEMCARD_GROUP, "GroupBoxFrame", "MemCard"},
        {IDC_COPY, "QPushButton", "Co&py"},
        {IDC_DELETE, "QPushButton", "&Delete"},
        {IDC_CLEAR, "QPushButton", "Cl&ear"},
        {IDC_OPEN, "QPushButton", "&Open"},
        {IDC_CLOSE, "QPushButton", "&Close"},
        {IDC_NEW, "QPushButton", "&New"},
        {IDC_FILENAME, "QLineEdit", ""},
        {IDC_LIST2, "ListViewWidget", ""},
        {IDC_MEMCARD1, "QPushButton", "MemCard1"},
        {IDC_MEMCARD2, "QPushButton", "MemCard2"},
        {IDC_BLOCKCOUNT, "QLineEdit", ""},
        {IDC_CONVERT, "QPushButton", "Con&vert"},
        {IDC_PREVIEW, "QLineEdit", ""},
        {IDC_MOVE, "QPushButton", "&Move"},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        QWidget* widget = Control(host, e.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), e.className);
        EXPECT_EQ(host.GetDlgItem(e.id)->GetWindowText(), e.text);
    }
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("记忆卡管理"));

    // The two statics share one id; they are found among the controls in template order.
    QStringList statics;
    for (const DialogWindow::Control& control : window.Controls()) {
        if (auto* label = qobject_cast<QLabel*>(control.pWidget)) {
            statics << label->text();
        }
    }
    EXPECT_EQ(statics, QStringList({"BLKs:", "Quillbox"}));
    EXPECT_EQ(host.GetDlgItem(IDC_STATIC)->GetWindowText(), "BLKs:");
}

TEST_F(MainWindowLayout, ControlsBehaveAsTheirStylesSay) {
    for (int id : {IDC_MEMCARD1, IDC_MEMCARD2}) {
        auto* slot = static_cast<QPushButton*>(Control(host, id));
        EXPECT_TRUE(slot->isCheckable());
        EXPECT_FALSE(slot->focusPolicy() & Qt::TabFocus) << "slot buttons are no tab stops";
    }
    for (int id :
         {IDC_OPEN, IDC_CLOSE, IDC_NEW, IDC_COPY, IDC_DELETE, IDC_CLEAR, IDC_MOVE, IDC_CONVERT}) {
        auto* button = static_cast<QPushButton*>(Control(host, id));
        EXPECT_FALSE(button->isCheckable());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
    }
    for (int id : {IDC_FILENAME, IDC_BLOCKCOUNT}) {
        auto* edit = static_cast<QLineEdit*>(Control(host, id));
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->isEnabled());
    }
    EXPECT_FALSE(Control(host, IDC_PREVIEW)->isEnabled());

    auto* list = static_cast<ListViewWidget*>(Control(host, IDC_LIST1));
    EXPECT_EQ(list->viewMode(), QListView::ListMode);
    EXPECT_EQ(list->flow(), QListView::TopToBottom);
    EXPECT_TRUE(list->isWrapping());
    EXPECT_EQ(list->iconSize(), QSize(16, 16));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(static_cast<ListViewWidget*>(Control(host, IDC_LIST1))->editTriggers(),
              QAbstractItemView::NoEditTriggers);
    EXPECT_NE(static_cast<ListViewWidget*>(Control(host, IDC_LIST2))->editTriggers(),
              QAbstractItemView::NoEditTriggers);

    QLabel* credit = nullptr;
    for (const DialogWindow::Control& control : window.Controls()) {
        if (control.pTemplate->text == "Quillbox") {
            credit = qobject_cast<QLabel*>(control.pWidget);
        }
    }
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->frameShadow(), QFrame::Sunken);
}

TEST_F(MainWindowLayout, GeometryKeepsTheTemplatesProportions) {
    const DialogUnits& units = window.Units();
    EXPECT_GT(units.BaseX(), 0);
    EXPECT_GT(units.BaseY(), units.BaseX()) << "characters are taller than wide";
    EXPECT_EQ(window.size(), units.ToPixels(203, 248));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window has a fixed size";
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Both lists share one rectangle, inside the group box, below the file name row.
    EXPECT_EQ(Geometry(IDC_LIST1), Geometry(IDC_LIST2));
    EXPECT_TRUE(Geometry(IDC_MEMCARD_GROUP).contains(Geometry(IDC_LIST1)));
    EXPECT_LT(Geometry(IDC_FILENAME).bottom(), Geometry(IDC_LIST1).top());

    // The bottom buttons: one row of equal buttons from left to right, below the lists.
    const int row[] = {IDC_COPY, IDC_DELETE, IDC_CLEAR, IDC_MOVE, IDC_CONVERT};
    for (std::size_t i = 1; i < std::size(row); ++i) {
        SCOPED_TRACE(row[i]);
        EXPECT_EQ(Geometry(row[i]).top(), Geometry(row[0]).top());
        EXPECT_EQ(Geometry(row[i]).size(), Geometry(row[0]).size());
        EXPECT_GT(Geometry(row[i]).left(), Geometry(row[i - 1]).right());
    }
    EXPECT_GT(Geometry(IDC_COPY).top(), Geometry(IDC_LIST1).bottom());
    // Open, Close and New in a row at the top of the group box.
    EXPECT_EQ(Geometry(IDC_OPEN).top(), Geometry(IDC_NEW).top());
    EXPECT_LT(Geometry(IDC_CLOSE).right(), Geometry(IDC_NEW).left());
    // Slot buttons and the preview frame above the group box; the count field's label to the
    // left of the field.
    EXPECT_LT(Geometry(IDC_MEMCARD1).bottom(), Geometry(IDC_MEMCARD_GROUP).top());
    EXPECT_LT(Geometry(IDC_MEMCARD1).right(), Geometry(IDC_MEMCARD2).left());
    EXPECT_LT(Geometry(IDC_MEMCARD2).right(), Geometry(IDC_PREVIEW).left());
    EXPECT_TRUE(window.rect().contains(Geometry(IDC_MEMCARD_GROUP)));

    // A list is 175 x 127 units: its pixel size keeps that ratio in units of the font.
    const QSize list = Geometry(IDC_LIST1).size();
    EXPECT_NEAR(list.width() * 4.0 / units.BaseX(), 175, 1);
    EXPECT_NEAR(list.height() * 8.0 / units.BaseY(), 127, 1);

    // Nothing draws over the program's own painting, which covers the client area.
    EXPECT_EQ(window.Overlay()->geometry(), window.rect());
    EXPECT_EQ(window.children().last(), window.Overlay());
}

TEST(DialogUnitsTest, ScaleWithTheFont) {
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(13);
    QFont large = small;
    large.setPixelSize(26);
    const DialogUnits s = DialogUnits::FromFont(small);
    const DialogUnits l = DialogUnits::FromFont(large);
    EXPECT_NEAR(l.BaseX(), 2 * s.BaseX(), 1);
    EXPECT_NEAR(l.BaseY(), 2 * s.BaseY(), 1);
    // The mapping itself: x by a quarter of the width, y by an eighth of the height.
    const DialogUnits units(8, 16);
    EXPECT_EQ(units.ToPixels(13, 70, 175, 127), QRect(26, 140, 350, 254));
    EXPECT_EQ(units.ToPixels(1, 1), QSize(2, 2));
    EXPECT_EQ(DialogUnits(7, 13).ToPixels(3, 3), QSize(5, 5)) << "rounded, not cut";
    // The template's point size becomes whole pixels at the screen's resolution.
    EXPECT_EQ(DialogUnits::DialogFont("Arial", 10, 96).pixelSize(), 13);
    EXPECT_EQ(DialogUnits::DialogFont("Arial", 10, 192).pixelSize(), 27);
}

TEST_F(MainWindowLayout, TabOrderIsTemplateOrder) {
    std::vector<int> order;
    QWidget* first = Control(host, IDC_LIST1);
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            for (const DialogWindow::Control& control : window.Controls()) {
                if (control.pWidget == w) {
                    order.push_back(control.pTemplate->id);
                }
            }
        }
        w = w->nextInFocusChain();
    } while (w != first);
    const std::vector<int> expected = {IDC_LIST1, IDC_COPY,       IDC_DELETE,  IDC_CLEAR,
                                       IDC_OPEN,  IDC_CLOSE,      IDC_NEW,     IDC_FILENAME,
                                       IDC_LIST2, IDC_BLOCKCOUNT, IDC_CONVERT, IDC_MOVE};
    EXPECT_EQ(order, expected);
}

} // namespace
