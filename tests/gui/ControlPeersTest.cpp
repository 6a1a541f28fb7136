// The control peers over real widgets: what the handlers see of list views and buttons.
#include "GuiTestSupport.h"

#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Paints each colour over a whole 16 by 16 bitmap and adds it in the order given, so the first
// colour is image 0, the second image 1. Detach passes the handle out of the local CImageList,
// which ends with this function.
HIMAGELIST ImageListOf(std::initializer_list<COLORREF> colors) {
    CImageList list;
    list.Create(16, 16, ILC_COLOR16, 15, 100);
    for (COLORREF color : colors) {
        CBitmap icon(16, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                icon.SetPixel(x, y, color);
            }
        }
        list.Add(&icon, &icon);
    }
    return list.Detach();
}

// Members are initialised in the order declared, and that order matters: the host is built on dlg,
// and both references are looked up through the host. The tests act through peer, as the handlers
// would, and read from list what Qt shows for the same control.
class ListViewPeer : public ::testing::Test {
protected:
    RecordingDialog dlg{IDD_QUILLBOX_DIALOG};
    QtDialogHost host{dlg, "gui_tests"};
    IListViewPeer& peer = *host.GetListView(IDC_LIST1);
    ListViewWidget& list = *static_cast<ListViewWidget*>(Control(host, IDC_LIST1));

    void SetUp() override {
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        // The count before each insertion serves as both index and image number, so an entry
        // appends itself and its image equals its starting row: "TWO" lands in row 2 with image 2.
        for (const char* title : {"ZERO", "ONE", "TWO", "THREE"}) {
            peer.InsertItem(peer.GetItemCount(), title, peer.GetItemCount());
        }
    }
    // NoUpdate moves the current index without touching the selection, which is how a test gets
    // the focus and the selection onto different entries.
    void Focus(int row) {
        list.selectionModel()->setCurrentIndex(list.model()->index(row, 0),
                                               QItemSelectionModel::NoUpdate);
    }
    // An item view takes its mouse events on the viewport, and visualItemRect is given in viewport
    // coordinates. The window must therefore be shown and laid out first, as SetUp sees to.
    void Click(int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }
    int Focused() const { return peer.GetNextItem(-1, LVNI_FOCUSED); }
    int Selected() const { return peer.GetNextItem(-1, LVNI_SELECTED); }
};

TEST_F(ListViewPeer, EntriesGoWhereTheyAreInserted) {
    // Row 1 pushes "ONE" down to row 2. With five entries present, index 99 comes back as 5, the
    // row really used. Index -1 is refused and adds nothing, hence the count of 6 below.
    EXPECT_EQ(peer.InsertItem(1, "NEW", 9), 1);
    EXPECT_EQ(peer.InsertItem(99, "LAST", 5), 5) << "an index past the end appends";
    EXPECT_EQ(peer.InsertItem(-1, "NONE", 0), -1);
    const std::vector<std::string> expected = {"ZERO", "NEW", "ONE", "TWO", "THREE", "LAST"};
    ASSERT_EQ(peer.GetItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(peer.GetItemText(i), expected[static_cast<std::size_t>(i)]);
    }
    // Images travel with their entries: "ONE" was inserted with image 1 and still has it in row 2.
    EXPECT_EQ(peer.GetItemImage(1), 9);
    EXPECT_EQ(peer.GetItemImage(2), 1);

    EXPECT_TRUE(peer.DeleteItem(0));
    // Five entries remain after the deletion, in rows 0 to 4, so 5 is the first row that does not
    // exist.
    EXPECT_FALSE(peer.DeleteItem(5));
    EXPECT_EQ(peer.GetItemText(0), "NEW");
    EXPECT_TRUE(peer.DeleteAllItems());
    EXPECT_EQ(peer.GetItemCount(), 0);
    EXPECT_EQ(Focused(), -1);
}

TEST_F(ListViewPeer, EntriesShowUtf8TextAndMarkWhatIsNotText) {
    const std::string text = "A \x93\x7E\x1F\xC3\xA9~城\x7F";
    peer.InsertItem(0, text, 0);
    EXPECT_EQ(list.item(0)->text(), QString::fromUtf8("A \uFFFD~\uFFFDé~城\uFFFD"))
        << "a byte that is not UTF-8 and a control character show as U+FFFD";
    EXPECT_EQ(peer.GetItemText(0), text) << "the bytes come back as they went in";

    EXPECT_TRUE(list.item(0)->toolTip().isEmpty());
    EXPECT_TRUE(peer.SetItemToolTip(0, "ドラキュラX-1 PASS 城入り口 2%"));
    EXPECT_EQ(list.item(0)->toolTip(), QString::fromUtf8("ドラキュラX-1 PASS 城入り口 2%"));
    // The count is the first index past the last entry, so this and the -1 below test both ends of
    // the valid range.
    EXPECT_FALSE(peer.SetItemToolTip(peer.GetItemCount(), "none"));
    EXPECT_FALSE(peer.SetItemToolTip(-1, "none"));
}

TEST_F(ListViewPeer, AGreyedEntryShowsTheDisabledColourAndItsNoteAsToolTip) {
    peer.SetItemGreyed(1, true, "deleted on the console");
    // The expected grey is taken from the list's own palette, so the test holds under whatever
    // colours the style brings.
    const QColor grey = list.palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(list.item(1)->data(Qt::ForegroundRole).value<QBrush>().color(), grey);
    EXPECT_EQ(list.item(1)->data(Qt::ToolTipRole).toString(), QString("deleted on the console"));
    EXPECT_FALSE(list.item(0)->data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(list.item(0)->data(Qt::ToolTipRole).isValid());

    // The state goes with its entry when another goes, and back to normal when asked.
    peer.DeleteItem(0);
    EXPECT_EQ(list.item(0)->data(Qt::ToolTipRole).toString(), QString("deleted on the console"));
    // "ONE" has moved up from row 1 to row 0. Going back to normal must leave both roles unset, as
    // on an entry that was never greyed, and not merely filled with the normal colour or an empty
    // text.
    peer.SetItemGreyed(0, false, "");
    EXPECT_FALSE(list.item(0)->data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(list.item(0)->data(Qt::ToolTipRole).isValid());
    peer.SetItemGreyed(7, true, "none"); // no such entry: nothing happens
}

TEST_F(ListViewPeer, FocusAndSelectionAreKeptApart) {
    EXPECT_EQ(Focused(), -1) << "inserting gives no entry the focus";
    EXPECT_EQ(Selected(), -1);

    Click(1);
    EXPECT_EQ(Focused(), 1);
    EXPECT_EQ(Selected(), 1);

    Focus(2);
    EXPECT_EQ(Focused(), 2);
    EXPECT_EQ(Selected(), 1);
    // Flags combine as "and": row 1 is only selected and row 2 only focused, so neither matches.
    // With no flags at all, as two lines below, the very next row matches.
    EXPECT_EQ(peer.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), -1);
    EXPECT_EQ(peer.GetNextItem(1, LVNI_SELECTED), -1) << "the search starts after nStart";
    EXPECT_EQ(peer.GetNextItem(1, 0), 2);

    // Removing the focused entry takes the focus away and leaves the selection where it was.
    EXPECT_TRUE(peer.DeleteItem(2));
    // A Qt item view by itself hands the current index to a neighbour when its row is removed;
    // here no other entry may inherit the focus.
    EXPECT_EQ(Focused(), -1);
    EXPECT_EQ(Selected(), 1);
    // Removing an entry before the selected one moves the selection with its entry.
    EXPECT_TRUE(peer.DeleteItem(0));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(peer.GetItemText(Selected()), "ONE");
    EXPECT_EQ(Focused(), -1);
}

// When an item view without a current index gains the keyboard focus, Qt makes its first entry
// current. That would look to the handlers like a choice by the user, so it must not happen here.
// The window has to be active first, or hasFocus stays false.
TEST_F(ListViewPeer, GainingTheKeyboardFocusGivesNoEntryTheFocus) {
    host.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.Window()));
    for (int round = 0; round < 2; ++round) {
        // The focus goes to another control first. In the second round the list still holds it
        // from the first, and setting it again would bring no focus-in event to test.
        Control(host, IDC_OPEN)->setFocus(Qt::TabFocusReason);
        list.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list.hasFocus());
        EXPECT_EQ(Focused(), -1) << "round " << round;
        // Emptied and filled again, the list still waits for the user.
        peer.DeleteAllItems();
        peer.InsertItem(0, "AGAIN", 0);
    }
}

TEST_F(ListViewPeer, RightClickFocusesTheEntryUnderThePointer) {
    QTest::mousePress(list.viewport(), Qt::RightButton, {},
                      list.visualItemRect(list.item(3)).center());
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {},
                        list.visualItemRect(list.item(3)).center());
    EXPECT_EQ(Focused(), 3);
}

TEST_F(ListViewPeer, IconsComeFromTheCurrentImageList) {
    peer.SetImageList(ImageListOf({RGB(255, 0, 0), RGB(0, 0, 255)}), LVSIL_SMALL);
    // Reads one pixel from the middle of the icon, which is enough because the test images are of
    // one colour throughout.
    auto iconColor = [this](int row) {
        const QPixmap icon = list.item(row)->data(Qt::DecorationRole).value<QPixmap>();
        return icon.isNull() ? QColor() : icon.toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(iconColor(0), QColor(255, 0, 0)) << "red is the low byte of a colour";
    EXPECT_EQ(iconColor(1), QColor(0, 0, 255));
    // Row 2 asks for image 2 of a list holding 0 and 1. A null pixmap would not pass, since an
    // invalid QColor has full alpha: the icon must exist and be transparent.
    EXPECT_EQ(iconColor(2).alpha(), 0) << "an image the list does not hold is blank";

    // Handing over another list shows its images and lets go of the one before.
    std::weak_ptr<ImageListData> first = peer.GetImageList(LVSIL_SMALL);
    // The weak pointer only watches the first list. A shared one would keep it alive and expired()
    // could not become true.
    peer.SetImageList(ImageListOf({RGB(0, 255, 0)}), LVSIL_SMALL);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(iconColor(0), QColor(0, 255, 0));

    // Images added to the list later show as well.
    CBitmap white(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            white.SetPixel(x, y, RGB(255, 255, 255));
        }
    }
    // Row 1 wants image 1, which the one-image green list lacked; the added bitmap takes just that
    // index. The row shows it with no further call to the peer, so the icon must be looked up when
    // it is asked for.
    peer.GetImageList(LVSIL_SMALL)->images.push_back(white);
    EXPECT_EQ(iconColor(1), QColor(255, 255, 255));

    // Without an image list there is no icon at all, unlike the blank one for a missing image.
    peer.SetImageList(nullptr, LVSIL_SMALL);
    EXPECT_FALSE(list.item(0)->data(Qt::DecorationRole).isValid());
}

TEST_F(ListViewPeer, WindowPartMovesHidesAndReportsInDialogCoordinates) {
    const CRect rect{20, 30, 220, 130};
    peer.MoveWindow(rect);
    EXPECT_EQ(peer.GetWindowRect(), rect);
    EXPECT_TRUE(peer.IsWindowVisible());
    peer.ShowWindow(SW_HIDE);
    EXPECT_FALSE(peer.IsWindowVisible());
    EXPECT_TRUE(list.isHidden());
    peer.ShowWindow(SW_SHOW);
    EXPECT_TRUE(list.isVisible());
}

TEST(ButtonPeer, SettingACheckChangesThatButtonOnlyAndClicksCheckTheGroup) {
    RecordingDialog dlg(IDD_QUILLBOX_DIALOG);
    QtDialogHost host(dlg, "gui_tests");
    IButtonPeer& one = *host.GetButton(IDC_MEMCARD1);
    IButtonPeer& two = *host.GetButton(IDC_MEMCARD2);

    one.SetCheck(BST_CHECKED);
    two.SetCheck(BST_CHECKED);
    EXPECT_EQ(one.GetCheck(), BST_CHECKED) << "as on the platform: no group rule here";
    // Qt by itself refuses to uncheck the checked button of an exclusive group, so SetCheck has to
    // work without that rule.
    one.SetCheck(BST_UNCHECKED);
    two.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(two.GetCheck(), BST_UNCHECKED) << "the last checked button can be cleared";

    host.Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    // Starting with the other button checked makes the click move the check, not just set it.
    two.SetCheck(BST_CHECKED);
    QTest::mouseClick(Control(host, IDC_MEMCARD1), Qt::LeftButton);
    EXPECT_EQ(one.GetCheck(), BST_CHECKED);
    EXPECT_EQ(two.GetCheck(), BST_UNCHECKED) << "a click checks one button of the group";
    QTest::mouseClick(Control(host, IDC_MEMCARD1), Qt::LeftButton);
    EXPECT_EQ(one.GetCheck(), BST_CHECKED) << "clicking the checked button keeps it checked";

    const std::string path = "/home/someone/a/rather/long/folder/name/for/the/cards/一.mcd";
    host.GetDlgItem(IDC_FILENAME)->SetWindowText(path);
    EXPECT_EQ(host.GetDlgItem(IDC_FILENAME)->GetWindowText(), path);
    // QLineEdit leaves the cursor at the end after setText, which would scroll a long path to its
    // tail.
    EXPECT_EQ(static_cast<QLineEdit*>(Control(host, IDC_FILENAME))->cursorPosition(), 0)
        << "a long path shows from its start";
    // A lookup by kind gives null when the id belongs to a control of another kind.
    EXPECT_EQ(host.GetButton(IDC_FILENAME), nullptr);
    EXPECT_EQ(host.GetListView(IDC_OPEN), nullptr);
}

} // namespace
