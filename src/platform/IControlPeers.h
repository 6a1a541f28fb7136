#pragma once

#include "platform/CImageList.h"
#include "platform/WinTypes.h"

#include <string>

// What a host's real controls offer to the program. The Qt host implements them with widgets;
// the tests' scripted host records what is done to them.

class IWindowPeer {
public:
    virtual ~IWindowPeer() = default;
    virtual void ShowWindow(int nCmdShow) = 0;
    virtual bool IsWindowVisible() const = 0;
    // Rectangles are in the client coordinates of the dialog that holds the control.
    virtual void MoveWindow(const CRect& rect) = 0;
    virtual CRect GetWindowRect() const = 0;
    virtual void SetWindowText(const std::string& text) = 0;
    virtual std::string GetWindowText() const = 0;
};

// A list view in list mode with a small-icon image list.
class IListViewPeer : public IWindowPeer {
public:
    virtual int GetItemCount() const = 0;
    // The first item after nStart (-1: from the beginning) that has the state of nFlags
    // (LVNI_FOCUSED or LVNI_SELECTED), or -1. Focus and selection are kept apart.
    virtual int GetNextItem(int nStart, UINT nFlags) const = 0;
    // Inserts an item with a text (UTF-8) and an image index of the small image list; returns
    // its index.
    virtual int InsertItem(int nIndex, const std::string& text, int nImage) = 0;
    virtual bool DeleteItem(int nIndex) = 0;
    virtual bool DeleteAllItems() = 0;
    virtual std::string GetItemText(int nIndex) const = 0;
    virtual int GetItemImage(int nIndex) const = 0;
    // The text (UTF-8) shown while the pointer rests on an item; false when there is no such
    // item.
    virtual bool SetItemToolTip(int nIndex, const std::string& text) = 0;
    // Shows an item's text greyed or as usual, with a note the user reads when pointing at it
    // (empty: none).
    virtual void SetItemGreyed(int nIndex, bool bGreyed, const std::string& note) = 0;
    // Hands the list view its small image list (LVSIL_SMALL); it keeps it while it shows it.
    virtual void SetImageList(HIMAGELIST hImageList, int nType) = 0;
    virtual HIMAGELIST GetImageList(int nType) const = 0;
};

class IButtonPeer : public IWindowPeer {
public:
    virtual void SetCheck(int nCheck) = 0;
    virtual int GetCheck() const = 0;
};
