#pragma once

#include "platform/CImageList.h"
#include "platform/IControlPeers.h"

#include <cassert>
#include <string>

// The program's handle on a control of a dialog. It is bound to the host's control when the
// dialog's data exchange runs; before that, using it is a programming error.
template <typename TPeer> class CControlHandle {
public:
    void Attach(TPeer* pPeer) { m_pPeer = pPeer; }
    TPeer* GetPeer() const { return m_pPeer; }

protected:
    TPeer& Peer() const {
        assert(m_pPeer != nullptr);
        return *m_pPeer;
    }

private:
    TPeer* m_pPeer = nullptr;
};

// A list view.
class CListCtrl : public CControlHandle<IListViewPeer> {
public:
    int GetItemCount() const { return Peer().GetItemCount(); }
    int GetNextItem(int nItem, UINT nFlags) const { return Peer().GetNextItem(nItem, nFlags); }
    int InsertItem(int nIndex, const std::string& text, int nImage) {
        return Peer().InsertItem(nIndex, text, nImage);
    }
    bool DeleteItem(int nIndex) { return Peer().DeleteItem(nIndex); }
    bool DeleteAllItems() { return Peer().DeleteAllItems(); }
    std::string GetItemText(int nIndex) const { return Peer().GetItemText(nIndex); }
    bool SetItemToolTip(int nIndex, const std::string& text) {
        return Peer().SetItemToolTip(nIndex, text);
    }
    void SetItemGreyed(int nIndex, bool bGreyed, const std::string& note) {
        Peer().SetItemGreyed(nIndex, bGreyed, note);
    }
    void SetImageList(CImageList* pImageList, int nType) {
        Peer().SetImageList(pImageList ? pImageList->GetSafeHandle() : nullptr, nType);
    }
    HIMAGELIST GetImageList(int nType) const { return Peer().GetImageList(nType); }
    void ShowWindow(int nCmdShow) { Peer().ShowWindow(nCmdShow); }
    void MoveWindow(const CRect& rect) { Peer().MoveWindow(rect); }
    CRect GetWindowRect() const { return Peer().GetWindowRect(); }
};

// A button: here the two slot buttons, checked and unchecked.
class CButton : public CControlHandle<IButtonPeer> {
public:
    void SetCheck(int nCheck) { Peer().SetCheck(nCheck); }
    int GetCheck() const { return Peer().GetCheck(); }
};
