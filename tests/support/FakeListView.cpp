/*
 * Stands in for the list view control with a vector of entries and two separate indexes, focus and
 * selection, where -1 means none. Inserting and deleting shift both indexes so that they stay on
 * their entries. Handlers find the indexes through GetNextItem, while tests set them directly and
 * read the entries back.
 */
#include "FakeListView.h"

#include <utility>

namespace testsupport {

namespace {

// Keeps a state index (-1: none) on its entry when the entry at nIndex comes or goes; the
// state of a deleted entry goes with it.
int AfterInsert(int nState, int nIndex) {
    // An entry inserted at the state's own index pushes it down: state 2 with an insert at 2
    // becomes 3. A state of -1 stays -1, as the caller passes no negative index.
    return nState >= nIndex ? nState + 1 : nState;
}

int AfterDelete(int nState, int nIndex) {
    if (nState == nIndex) {
        return -1;
    }
    // State 3 becomes 2 when entry 1 goes and stays 3 when entry 5 goes.
    return nState > nIndex ? nState - 1 : nState;
}

} // namespace

bool FakeListView::IsIndex(int nIndex) const {
    return nIndex >= 0 && nIndex < GetItemCount();
}

int FakeListView::GetItemCount() const {
    return static_cast<int>(m_items.size());
}

int FakeListView::GetNextItem(int nStart, UINT nFlags) const {
    // The search starts after nStart, so -1 includes entry 0. With both flags one entry must have
    // both focus and selection; with neither, the next entry matches. An index set past the end by
    // a test is not found, as the loop stops at the last entry.
    for (int i = nStart < 0 ? 0 : nStart + 1; i < GetItemCount(); ++i) {
        const bool bFocusOk = (nFlags & LVNI_FOCUSED) == 0 || i == m_nFocus;
        const bool bSelectOk = (nFlags & LVNI_SELECTED) == 0 || i == m_nSelected;
        if (bFocusOk && bSelectOk) {
            return i;
        }
    }
    return -1;
}

int FakeListView::InsertItem(int nIndex, const std::string& text, int nImage) {
    if (nIndex < 0) {
        return -1;
    }
    // Like the real control, an index past the end appends.
    if (nIndex > GetItemCount()) {
        nIndex = GetItemCount();
    }
    // The index has been limited by now, so the shifts below and the returned value use the real
    // place: index 9 in a list of three gives 3. The new entry starts without tooltip, not greyed,
    // and takes neither focus nor selection.
    m_items.insert(m_items.begin() + nIndex, Item{text, nImage, {}, false, {}});
    m_nFocus = AfterInsert(m_nFocus, nIndex);
    m_nSelected = AfterInsert(m_nSelected, nIndex);
    return nIndex;
}

bool FakeListView::DeleteItem(int nIndex) {
    if (!IsIndex(nIndex)) {
        return false;
    }
    m_items.erase(m_items.begin() + nIndex);
    m_nFocus = AfterDelete(m_nFocus, nIndex);
    m_nSelected = AfterDelete(m_nSelected, nIndex);
    return true;
}

bool FakeListView::DeleteAllItems() {
    // Image lists stay; just the entries and the two indexes are reset.
    m_items.clear();
    m_nFocus = -1;
    m_nSelected = -1;
    return true;
}

std::string FakeListView::GetItemText(int nIndex) const {
    return IsIndex(nIndex) ? m_items[static_cast<std::size_t>(nIndex)].text : std::string();
}

int FakeListView::GetItemImage(int nIndex) const {
    return IsIndex(nIndex) ? m_items[static_cast<std::size_t>(nIndex)].image : -1;
}

bool FakeListView::SetItemToolTip(int nIndex, const std::string& text) {
    if (!IsIndex(nIndex)) {
        return false;
    }
    m_items[static_cast<std::size_t>(nIndex)].toolTip = text;
    return true;
}

void FakeListView::SetItemGreyed(int nIndex, bool bGreyed, const std::string& note) {
    if (IsIndex(nIndex)) {
        Item& item = m_items[static_cast<std::size_t>(nIndex)];
        item.greyed = bGreyed;
        // The note is replaced on each call, also when the entry is no longer greyed.
        item.note = note;
    }
}

void FakeListView::SetImageList(HIMAGELIST hImageList, int nType) {
    // The list view holds what it is handed; whatever it held before is let go here.
    m_imageLists[nType] = std::move(hImageList);
}

HIMAGELIST FakeListView::GetImageList(int nType) const {
    // Looked up with find, so asking for a type that was never set gives null and adds no entry to
    // the map.
    const auto it = m_imageLists.find(nType);
    return it == m_imageLists.end() ? nullptr : it->second;
}

std::vector<std::string> FakeListView::ItemTexts() const {
    std::vector<std::string> texts;
    for (const auto& item : m_items) {
        texts.push_back(item.text);
    }
    return texts;
}

std::vector<int> FakeListView::GreyedItems() const {
    std::vector<int> greyed;
    // Indexes come out in ascending order and hold for the list as it is now; a later insert or
    // delete can shift them.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)].greyed) {
            greyed.push_back(i);
        }
    }
    return greyed;
}

} // namespace testsupport
