/*
 * Forwards the list calls to the ListViewWidget under this peer. Each call first checks List(),
 * which turns null once the widget is destroyed; after that, queries give 0, -1, false, an empty
 * string or a null image list, and changes do nothing.
 */
#include "gui/QtListViewPeer.h"

#include "gui/ListViewWidget.h"

QtListViewPeer::QtListViewPeer(ListViewWidget* pList) : QtWidgetPeer<IListViewPeer>(pList) {}

ListViewWidget* QtListViewPeer::List() const {
    // The downcast holds because the constructor accepts nothing but a ListViewWidget.
    return static_cast<ListViewWidget*>(Widget());
}

int QtListViewPeer::GetItemCount() const {
    return List() ? List()->count() : 0;
}

int QtListViewPeer::GetNextItem(int nStart, UINT nFlags) const {
    return List() ? List()->NextEntry(nStart, nFlags) : -1;
}

int QtListViewPeer::InsertItem(int nIndex, const std::string& text, int nImage) {
    return List() ? List()->InsertEntry(nIndex, text, nImage) : -1;
}

bool QtListViewPeer::DeleteItem(int nIndex) {
    return List() && List()->RemoveEntry(nIndex);
}

bool QtListViewPeer::DeleteAllItems() {
    // False means that the widget is gone; a list that was already empty still gives true.
    if (!List()) {
        return false;
    }
    List()->RemoveAll();
    return true;
}

std::string QtListViewPeer::GetItemText(int nIndex) const {
    return List() ? List()->EntryText(nIndex) : std::string();
}

int QtListViewPeer::GetItemImage(int nIndex) const {
    return List() ? List()->EntryImage(nIndex) : -1;
}

bool QtListViewPeer::SetItemToolTip(int nIndex, const std::string& text) {
    return List() && List()->SetEntryToolTip(nIndex, text);
}

void QtListViewPeer::SetItemGreyed(int nIndex, bool bGreyed, const std::string& note) {
    if (List()) {
        List()->SetEntryGreyed(nIndex, bGreyed, note);
    }
}

void QtListViewPeer::SetImageList(HIMAGELIST hImageList, int nType) {
    if (List()) {
        // The handle came by value, so this peer's copy can be moved on to the widget.
        List()->SetImageList(std::move(hImageList), nType);
    }
}

HIMAGELIST QtListViewPeer::GetImageList(int nType) const {
    return List() ? List()->GetImageList(nType) : nullptr;
}
