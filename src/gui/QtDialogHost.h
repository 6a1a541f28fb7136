#pragma once

#include "platform/CDialog.h"
#include "platform/IDialogHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DialogWindow;
class QWidget;

// Runs one of the program's dialogs in a real window built from the dialog's template, and
// gives its handlers the controls and the modal prompts they call.
class QtDialogHost : public IDialogHost {
public:
    // Builds the window; the dialog is bound only when it runs. Fails (throws
    // std::invalid_argument) when no template has the dialog's id.
    QtDialogHost(CDialog& dlg, std::string appName, QWidget* parent = nullptr);
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    // Binds the dialog, runs OnInitDialog and the modal loop. When the dialog has ended, the
    // window is hidden, WM_DESTROY is delivered, and the result of EndDialog is returned.
    int DoModal();

    DialogWindow* Window() const { return m_pWindow.get(); }

    IListViewPeer* GetListView(int nId) override;
    IButtonPeer* GetButton(int nId) override;
    IWindowPeer* GetDlgItem(int nId) override;

    int AfxMessageBox(const std::string& text, UINT nType) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT nType) override;
    std::optional<std::string> DoFileDialog(const FileDialogRequest& request) override;
    int DoCardTypeDialog(int& nCardFormat) override;
    std::optional<std::string> PromptText(const std::string& caption, const std::string& label,
                                          const std::string& text) override;
    std::vector<std::string> DroppedFiles() const override;
    std::unique_ptr<IDrawContext> GetClientDC() override;
    CPoint GetCursorPos() const override;
    int TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) override;
    std::vector<std::uint8_t> EncodePng(const CBitmap& picture,
                                        std::span<const std::uint8_t> alpha) override;
    void EndDialog(int nResult) override;

private:
    // The window that owns the prompts: the dialog's while it is shown, none once it is hidden.
    QWidget* PromptParent() const;

    CDialog& m_dlg;
    std::string m_strAppName;
    std::unique_ptr<DialogWindow> m_pWindow;
    std::vector<std::unique_ptr<IWindowPeer>> m_peers;
    std::map<int, IWindowPeer*> m_windows;
    std::map<int, IListViewPeer*> m_lists;
    std::map<int, IButtonPeer*> m_buttons;
    bool m_bRunning = false;
    bool m_bEnded = false;
    int m_nResult = 0;
};
