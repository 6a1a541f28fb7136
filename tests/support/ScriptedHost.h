#pragma once

#include "FakeButton.h"
#include "FakeListView.h"
#include "FakeWindow.h"

#include "platform/CDialog.h"
#include "platform/IAppHost.h"
#include "platform/IDialogHost.h"

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

inline void PrintTo(const CPoint& pt, std::ostream* os) {
    *os << "(" << pt.x << ", " << pt.y << ")";
}

namespace testsupport {

// What a prompt's text must be: a plain string compares exactly, byte for byte; any gmock
// matcher (HasSubstr(path), ...) works too.
using TextMatcher = testing::Matcher<const std::string&>;

// A host that plays the user. It builds fake controls from the dialog's template and records
// what the handlers do to them, and it answers every modal prompt from a script written in
// advance, in the order the prompts must come:
//
//     host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL)
//         .Answer(IDOK);
//     host.ExpectSaveDialog().WithFileName(path).AnswerPath(path);
//     dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDCANCEL);
//
// A prompt that the script does not expect next, or that differs from what the script
// expects, fails the test; so does a step still waiting when the host goes away.
// What the scripted host gives back for a picture it is asked to encode as PNG: bytes that
// name its size, colours and alphas, so that a test can tell which picture went into a file.
std::vector<std::uint8_t> ScriptedPng(const CBitmap& picture, std::span<const std::uint8_t> alpha);

class ScriptedHost : public IDialogHost, public IAppHost {
public:
    class Step {
    public:
        virtual ~Step() = default;
        virtual std::string Describe() const = 0;
    };

    // A message box; the answer is IDOK unless the test says otherwise.
    class MessageBoxStep : public Step {
    public:
        MessageBoxStep& Answer(int nButton) {
            m_nAnswer = nButton;
            return *this;
        }
        // An application box is checked for its type only when the test names one.
        MessageBoxStep& WithType(UINT nType) {
            m_nType = nType;
            return *this;
        }
        std::string Describe() const override;

    private:
        friend class ScriptedHost;
        MessageBoxStep(bool bAfx, TextMatcher text) : m_bAfx(bAfx), m_text(std::move(text)) {}
        bool m_bAfx;
        TextMatcher m_text;
        std::optional<TextMatcher> m_caption;
        std::optional<UINT> m_nType;
        int m_nAnswer = IDOK;
    };

    // A file dialog; what is not named is not checked. It is cancelled unless answered.
    class FileDialogStep : public Step {
    public:
        FileDialogStep& WithFileName(TextMatcher m) {
            m_fileName = std::move(m);
            return *this;
        }
        FileDialogStep& WithFilter(TextMatcher m) {
            m_filter = std::move(m);
            return *this;
        }
        FileDialogStep& WithDefExt(TextMatcher m) {
            m_defExt = std::move(m);
            return *this;
        }
        FileDialogStep& WithFlags(UINT nFlags) {
            m_nFlags = nFlags;
            return *this;
        }
        void AnswerPath(std::string path) { m_answer = std::move(path); }
        void Cancel() { m_answer.reset(); }
        std::string Describe() const override;

    private:
        friend class ScriptedHost;
        explicit FileDialogStep(bool bOpen) : m_bOpen(bOpen) {}
        bool m_bOpen;
        std::optional<TextMatcher> m_fileName;
        std::optional<TextMatcher> m_filter;
        std::optional<TextMatcher> m_defExt;
        std::optional<UINT> m_nFlags;
        std::optional<std::string> m_answer;
    };

    // The card-type dialog; cancelled unless a type is chosen.
    class CardTypeStep : public Step {
    public:
        CardTypeStep& WithSelection(int nFormat) {
            m_nSelection = nFormat;
            return *this;
        }
        void Choose(int nFormat) { m_nChoice = nFormat; }
        void Cancel() { m_nChoice.reset(); }
        std::string Describe() const override;

    private:
        friend class ScriptedHost;
        CardTypeStep() = default;
        std::optional<int> m_nSelection;
        std::optional<int> m_nChoice;
    };

    // A text prompt; cancelled unless answered.
    class TextPromptStep : public Step {
    public:
        // The line must start as text.
        TextPromptStep& WithText(std::string text) {
            m_text = std::move(text);
            return *this;
        }
        void Answer(std::string text) { m_answer = std::move(text); }
        void Cancel() { m_answer.reset(); }
        std::string Describe() const override;

    private:
        friend class ScriptedHost;
        explicit TextPromptStep(std::string caption) : m_caption(std::move(caption)) {}
        std::string m_caption;
        std::optional<std::string> m_text;
        std::optional<std::string> m_answer;
    };

    // A popup menu; dismissed (command 0) unless an item is chosen.
    class PopupMenuStep : public Step {
    public:
        PopupMenuStep& At(CPoint pt) {
            m_pt = pt;
            return *this;
        }
        // The item nId must be shown greyed (or not).
        PopupMenuStep& WithItemGrayed(int nId, bool bGrayed) {
            m_grayed[nId] = bGrayed;
            return *this;
        }
        void Choose(int nCommand) { m_nCommand = nCommand; }
        void Dismiss() { m_nCommand = 0; }
        std::string Describe() const override;

    private:
        friend class ScriptedHost;
        PopupMenuStep(int nMenuId, int nPopup) : m_nMenuId(nMenuId), m_nPopup(nPopup) {}
        int m_nMenuId;
        int m_nPopup;
        std::optional<CPoint> m_pt;
        std::map<int, bool> m_grayed;
        int m_nCommand = 0;
    };

    ScriptedHost();
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // --- The window.

    // Builds the controls of dlg's template, binds the dialog and runs its OnInitDialog: the
    // window as the user first sees it.
    void Start(CDialog& dlg);
    // Started and not yet ended.
    bool IsRunning() const { return m_bRunning; }
    bool IsWindowVisible() const { return m_bVisible; }
    // How the dialog ended, once it has.
    std::optional<int> Result() const { return m_nResult; }
    // The control the window gave the keyboard focus after OnInitDialog, 0 for none.
    int FocusedControl() const { return m_nFocusedControl; }
    bool IsControlEnabled(int nId) const { return m_disabled.count(nId) == 0; }

    FakeListView& ListView(int nId);
    FakeButton& Button(int nId);
    // Any control, by its window part.
    IWindowPeer& Control(int nId);
    std::string Text(int nId) { return Control(nId).GetWindowText(); }

    void SetCursorPos(CPoint pt) { m_cursor = pt; }

    // What the user does with the mouse: drops files on the window, or drags entry nItem of
    // the shown list onto control nId.
    void DropFiles(CDialog& dlg, std::vector<std::string> files);
    void DropSave(CDialog& dlg, int nItem, int nId);
    // The pixels drawn on the client area, by (x, y); erased ones are gone again.
    const std::map<std::pair<int, int>, COLORREF>& ClientPixels() const { return m_pixels; }
    // Every picture handed to EncodePng, in order.
    const std::vector<CBitmap>& EncodedPictures() const { return m_encoded; }
    // The alpha handed with each, in the same order.
    const std::vector<std::vector<std::uint8_t>>& EncodedAlphas() const { return m_encodedAlpha; }

    // --- The script.

    MessageBoxStep& ExpectMessageBox(TextMatcher text, TextMatcher caption, UINT nType);
    MessageBoxStep& ExpectAfxMessageBox(TextMatcher text);
    FileDialogStep& ExpectSaveDialog();
    FileDialogStep& ExpectOpenDialog();
    CardTypeStep& ExpectCardTypeDialog();
    TextPromptStep& ExpectTextPrompt(std::string caption);
    PopupMenuStep& ExpectPopupMenu(int nMenuId, int nPopup);

    // Fails for every step not taken yet, and forgets them.
    void VerifyScriptDone();

    // Everything the user saw or the program wrote, in order: prompts, the end of the dialog,
    // settings written. One line each ("box: Do you want to save 1st Card?").
    const std::vector<std::string>& Events() const { return m_events; }

    // --- The application's side.

    // What the user does while the dialog runs modally; by default, press Escape.
    void WhileRunning(std::function<void(CDialog&)> session) { m_session = std::move(session); }
    void SetAppName(std::string name) { m_strAppName = std::move(name); }
    // Values in the settings store, by "registry key/application/section/entry".
    const std::map<std::string, std::string>& Settings() const { return m_settings; }

    // --- IDialogHost
    IListViewPeer* GetListView(int nId) override;
    IButtonPeer* GetButton(int nId) override;
    IWindowPeer* GetDlgItem(int nId) override;
    int AfxMessageBox(const std::string& text, UINT nType) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT nType) override;
    std::optional<std::string> PromptText(const std::string& caption, const std::string& label,
                                          const std::string& text) override;
    std::optional<std::string> DoFileDialog(const FileDialogRequest& request) override;
    int DoCardTypeDialog(int& nCardFormat) override;
    std::unique_ptr<IDrawContext> GetClientDC() override;
    CPoint GetCursorPos() const override { return m_cursor; }
    int TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT nFlags, CPoint pt) override;
    // Keeps the picture and its alpha and stands in for its PNG with ScriptedPng.
    std::vector<std::uint8_t> EncodePng(const CBitmap& picture,
                                        std::span<const std::uint8_t> alpha) override;
    void EndDialog(int nResult) override;
    std::vector<std::string> DroppedFiles() const override { return m_dropped; }

    // --- IAppHost
    int RunModalDialog(CDialog& dlg) override;
    std::unique_ptr<ISettingsStore> OpenSettingsStore(const std::string& registryKey) override;
    std::string GetAppName() const override { return m_strAppName; }

private:
    class SettingsStore;
    class DrawContext;

    template <class T> T* NextStep(const std::string& prompt);
    void Log(std::string line) { m_events.push_back(std::move(line)); }

    std::deque<std::unique_ptr<Step>> m_script;
    std::vector<std::string> m_events;

    CDialog* m_pDialog = nullptr;
    bool m_bRunning = false;
    bool m_bVisible = false;
    std::optional<int> m_nResult;
    int m_nFocusedControl = 0;
    std::map<int, std::unique_ptr<FakeListView>> m_listViews;
    std::map<int, std::unique_ptr<FakeButton>> m_buttons;
    std::map<int, std::unique_ptr<FakeWindow>> m_windows;
    std::set<int> m_disabled;
    CPoint m_cursor;
    std::vector<std::string> m_dropped;
    std::map<std::pair<int, int>, COLORREF> m_pixels;
    std::vector<CBitmap> m_encoded;
    std::vector<std::vector<std::uint8_t>> m_encodedAlpha;

    std::function<void(CDialog&)> m_session;
    std::string m_strAppName = "quillbox";
    std::map<std::string, std::string> m_settings;
};

} // namespace testsupport
