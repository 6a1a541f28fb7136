/*
 * Declares the peer for list views: the window calls come from QtWidgetPeer, and the list calls
 * added here go to the widget through List().
 */
#pragma once

#include "gui/QtWidgetPeer.h"

class ListViewWidget;

// The program's handle on a list view widget.
class QtListViewPeer : public QtWidgetPeer<IListViewPeer> {
public:
    // Takes the exact widget type because List() later casts the stored pointer back. The peer
    // does not own the widget.
    explicit QtListViewPeer(ListViewWidget* pList);

    int GetItemCount() const override;
    int GetNextItem(int nStart, UINT nFlags) const override;
    int InsertItem(int nIndex, const std::string& text, int nImage) override;
    bool DeleteItem(int nIndex) override;
    bool DeleteAllItems() override;
    std::string GetItemText(int nIndex) const override;
    int GetItemImage(int nIndex) const override;
    bool SetItemToolTip(int nIndex, const std::string& text) override;
    void SetItemGreyed(int nIndex, bool bGreyed, const std::string& note) override;
    void SetImageList(HIMAGELIST hImageList, int nType) override;
    HIMAGELIST GetImageList(int nType) const override;

private:
    ListViewWidget* List() const;
};
