#pragma once

#include "FakeWindow.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A list view in list mode with single selection. The focused entry and the selected entry
// are kept apart, as the real control keeps them: a handler that goes by one must not be
// satisfied by the other.
class FakeListView : public FakeWindowBase<IListViewPeer> {
public:
    struct Item {
        std::string text;
        int image = -1;
        std::string toolTip;
        bool greyed = false;
        std::string note;
        bool operator==(const Item&) const = default;
    };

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

    // What the user does: move the focus (keyboard) or the selection, or click an entry,
    // which does both. -1 takes it away.
    void SetFocusedItem(int nIndex) { m_nFocus = nIndex; }
    void SetSelectedItem(int nIndex) { m_nSelected = nIndex; }
    void ClickItem(int nIndex) { m_nFocus = m_nSelected = nIndex; }

    int FocusedItem() const { return m_nFocus; }
    int SelectedItem() const { return m_nSelected; }
    const std::vector<Item>& Items() const { return m_items; }
    std::vector<std::string> ItemTexts() const;
    // The entries shown greyed, by index.
    std::vector<int> GreyedItems() const;

private:
    bool IsIndex(int nIndex) const;

    std::vector<Item> m_items;
    int m_nFocus = -1;
    int m_nSelected = -1;
    std::map<int, HIMAGELIST> m_imageLists;
};

} // namespace testsupport
