#pragma once

#include "platform/CBitmap.h"
#include "platform/IControlPeers.h"
#include "platform/IDrawContext.h"
#include "platform/Resources.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the file dialog is asked to show. The filter is in the "description|pattern|" form, every
// text used as it stands.
struct FileDialogRequest {
    bool bOpenFileDialog = true;
    std::string defExt;
    std::string fileName;
    UINT flags = 0;
    std::string filter;
};

// The window that a dialog's handlers run in: its controls, the modal prompts it opens and the
// few window services the handlers call. Modal calls return the user's answer; nothing that
// calls them blocks on a toolkit of its own.
class IDialogHost {
public:
    virtual ~IDialogHost() = default;

    virtual IListViewPeer* GetListView(int nId) = 0;
    virtual IButtonPeer* GetButton(int nId) = 0;
    virtual IWindowPeer* GetDlgItem(int nId) = 0;

    void SetDlgItemText(int nId, const std::string& text) { GetDlgItem(nId)->SetWindowText(text); }
    std::string GetDlgItemText(int nId) { return GetDlgItem(nId)->GetWindowText(); }

    // The application's message box: the warning icon is added, the caption is the
    // application's name. Returns the button pressed.
    virtual int AfxMessageBox(const std::string& text, UINT nType) = 0;
    // The window's own message box: text, caption and style as given.
    virtual int MessageBox(const std::string& text, const std::string& caption, UINT nType) = 0;

    // The full path chosen, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> DoFileDialog(const FileDialogRequest& request) = 0;

    // Runs the card-type dialog with nCardFormat selected. On OK nCardFormat becomes the
    // selected index; otherwise it is left alone. Returns IDOK or IDCANCEL.
    virtual int DoCardTypeDialog(int& nCardFormat) = 0;
    // Asks for one line of text under caption, label saying what it is, text the line as it
    // starts; the line as the user left it on OK, nothing on Cancel.
    virtual std::optional<std::string>
    PromptText(const std::string& caption, const std::string& label, const std::string& text) = 0;

    virtual std::unique_ptr<IDrawContext> GetClientDC() = 0;
    virtual CPoint GetCursorPos() const = 0;

    // Shows submenu nPopup of a menu at pt and returns the command chosen, 0 for none. The
    // caller delivers the command through the window's message map.
    virtual int TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) = 0;

    // The files of the drop being delivered as WM_DROPFILES, in the order the user gave them;
    // empty at any other time.
    virtual std::vector<std::string> DroppedFiles() const = 0;
    // The picture as the bytes of an RGBA PNG file, encoded by the host's own image library,
    // with alpha giving each pixel's opacity (one byte per pixel, in the picture's order); the
    // caller writes them. Throws std::runtime_error when the host cannot encode it.
    virtual std::vector<std::uint8_t> EncodePng(const CBitmap& picture,
                                                std::span<const std::uint8_t> alpha) = 0;

    // Ends the modal run of the dialog.
    virtual void EndDialog(int nResult) = 0;
};
