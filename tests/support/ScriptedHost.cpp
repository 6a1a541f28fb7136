/*
 * Stands in for the windowing system, so that dialogs run in a test without a screen. The test
 * queues the prompts it awaits with the Expect methods; each prompt the dialog raises is compared
 * with the front of that queue, answered from it and taken off. Start builds fake controls from
 * the dialog's template, and drawing and settings end up in maps of the host. What the dialog does
 * wrong becomes a test failure and the run goes on, whereas a test that asks for a control that is
 * not there gets an exception.
 */
#include "ScriptedHost.h"

#include "res/Resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Describe(const TextMatcher& m) {
    return testing::DescribeMatcher<const std::string&>(m);
}

// What the script checks of one field: adds a line to `out` when it does not hold.
void Check(std::vector<std::string>& out, const char* what, const std::optional<TextMatcher>& m,
           const std::string& actual) {
    // An expectation the test left unset is not checked at all.
    if (m && !m->Matches(actual)) {
        out.push_back(std::string(what) + " " + Describe(*m) + ", got " + Quote(actual));
    }
}

// For values compared with ==. T is deduced from both the expectation and the actual value, so
// callers wrap a plain int as std::optional<int> to get here.
template <class T>
void Check(std::vector<std::string>& out, const char* what, const std::optional<T>& expected,
           const T& actual) {
    if (expected && !(*expected == actual)) {
        std::ostringstream os;
        os << what << " " << testing::PrintToString(*expected) << ", got "
           << testing::PrintToString(actual);
        out.push_back(os.str());
    }
}

// Reports all mismatches of one prompt as a single failure. It does not stop the prompt: the
// caller still gives the scripted answer, so the dialog goes on as the test planned.
void FailMismatch(const std::string& step, const std::vector<std::string>& mismatches) {
    if (mismatches.empty()) {
        return;
    }
    std::string text = "the prompt differs from the script's " + step + ":";
    for (const auto& m : mismatches) {
        text += "\n  expected " + m;
    }
    ADD_FAILURE() << text;
}

} // namespace

// The per-user store: it writes into the host, under the key it was opened with.
class ScriptedHost::SettingsStore : public ISettingsStore {
public:
    SettingsStore(ScriptedHost& host, std::string prefix)
        : m_host(host), m_strPrefix(std::move(prefix)) {}
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override {
        // A store opened with prefix "Key/App" files section "S", entry "E" under "Key/App/S/E". A
        // second write to that key replaces the value, but the log keeps both.
        const std::string key = m_strPrefix + "/" + section + "/" + entry;
        m_host.m_settings[key] = value;
        m_host.Log("settings: " + key + " = " + Quote(value));
        return true;
    }

private:
    ScriptedHost& m_host;
    std::string m_strPrefix;
};

// Keeps no pixels of its own. Every context draws into the host's one map, so a picture outlives
// the context that drew it and a later context can stretch or erase it. The host must outlive the
// context.
class ScriptedHost::DrawContext : public IDrawContext {
public:
    explicit DrawContext(ScriptedHost& host) : m_host(host) {}
    void SetPixelV(int x, int y, COLORREF color) override { m_host.m_pixels[{x, y}] = color; }
    void StretchBlt(const CRect& dest, const CRect& src) override {
        // Repeats source pixels, never smoothing, as the real context does.
        if (dest.Width() <= 0 || dest.Height() <= 0) {
            return;
        }
        // Reads come from a copy, because source and destination may overlap and a pixel just
        // written must not be read again as source.
        auto pixels = m_host.m_pixels;
        for (int y = dest.top; y < dest.bottom; ++y) {
            for (int x = dest.left; x < dest.right; ++x) {
                // Whole-number division makes the blocks: with a source 16 wide from 0 and a
                // destination 48 wide from 100, x = 105 reads column 5 * 16 / 48 = 1, as do 103
                // and 104.
                const int sx = src.left + (x - dest.left) * src.Width() / dest.Width();
                const int sy = src.top + (y - dest.top) * src.Height() / dest.Height();
                const auto it = pixels.find({sx, sy});
                // A source point that was never drawn has no colour to copy, so the destination
                // keeps what it had.
                if (it != pixels.end()) {
                    m_host.m_pixels[{x, y}] = it->second;
                }
            }
        }
    }
    // Takes the pixels out of the map instead of painting them, so they count as never drawn. The
    // right and bottom edges lie outside the rectangle.
    void EraseRect(const CRect& rect) override {
        for (auto it = m_host.m_pixels.begin(); it != m_host.m_pixels.end();) {
            const auto [x, y] = it->first;
            const bool inside =
                x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = inside ? m_host.m_pixels.erase(it) : std::next(it);
        }
    }

private:
    ScriptedHost& m_host;
};

std::string ScriptedHost::MessageBoxStep::Describe() const {
    // The namespace is spelled out because the member Describe hides the free function of that
    // name.
    std::string text = (m_bAfx ? "application box " : "box ") + testsupport::Describe(m_text);
    if (m_caption) {
        text += ", caption " + testsupport::Describe(*m_caption);
    }
    return text;
}

std::string ScriptedHost::FileDialogStep::Describe() const {
    return m_bOpen ? "open dialog" : "save dialog";
}

std::string ScriptedHost::CardTypeStep::Describe() const {
    return "card-type dialog";
}

std::string ScriptedHost::TextPromptStep::Describe() const {
    return "text prompt \"" + m_caption + "\"";
}

std::string ScriptedHost::PopupMenuStep::Describe() const {
    return "popup menu " + std::to_string(m_nMenuId);
}

ScriptedHost::ScriptedHost() = default;

// A test that forgets to check the script still fails here when an awaited prompt never came.
ScriptedHost::~ScriptedHost() {
    VerifyScriptDone();
}

// Reports each step left over and then empties the script, so that a call in mid-test is not
// followed by the same failures from the destructor.
void ScriptedHost::VerifyScriptDone() {
    for (const auto& step : m_script) {
        ADD_FAILURE() << "the script still expects: " << step->Describe();
    }
    m_script.clear();
}

// Brings a dialog to the point where the user could first touch it. The controls of the dialog
// started before are destroyed, so references to them must not be kept across a call. An unknown
// template id throws before anything is changed.
void ScriptedHost::Start(CDialog& dlg) {
    const DialogTemplate* pTemplate = FindDialogTemplate(dlg.GetTemplateId());
    if (pTemplate == nullptr) {
        throw std::logic_error("no template " + std::to_string(dlg.GetTemplateId()));
    }
    m_listViews.clear();
    m_buttons.clear();
    m_windows.clear();
    m_disabled.clear();
    for (const auto& c : pTemplate->controls) {
        // Controls that nobody addresses share this id, and the maps hold one control per id.
        if (c.id == IDC_STATIC) {
            continue;
        }
        IWindowPeer* pPeer = nullptr;
        // The map a control lands in decides which accessors find it: a radio button answers to
        // Button and GetButton, while a kind not named here is reached through Control and
        // GetDlgItem alone.
        switch (c.kind) {
        case ControlKind::ListView:
            pPeer = (m_listViews[c.id] = std::make_unique<FakeListView>()).get();
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::RadioButton:
            pPeer = (m_buttons[c.id] = std::make_unique<FakeButton>()).get();
            break;
        default:
            pPeer = (m_windows[c.id] = std::make_unique<FakeWindow>()).get();
            break;
        }
        // One pixel per dialog unit: the handlers only ever compare and copy rectangles.
        pPeer->MoveWindow(CRect{c.x, c.y, c.x + c.cx, c.y + c.cy});
        pPeer->SetWindowText(c.text);
        pPeer->ShowWindow((c.style & WS_VISIBLE) != 0 ? SW_SHOW : SW_HIDE);
        if ((c.style & WS_DISABLED) != 0) {
            m_disabled.insert(c.id);
        }
    }

    // All of this must be set before OnInitDialog. The handler reaches its controls through the
    // attached host, and EndDialog, if called from there, does nothing unless m_bRunning is set
    // and sends its message to m_pDialog.
    m_pDialog = &dlg;
    m_bRunning = true;
    m_nResult.reset();
    dlg.AttachHost(this);
    const bool bDefaultFocus = dlg.OnInitDialog();
    m_bVisible = true;
    m_nFocusedControl = 0;
    // True from OnInitDialog leaves the choice of focus to the host, which takes the first tab
    // stop in template order. Visibility is asked of the control itself, since the handler may
    // have hidden or shown it. After false the focus stays at 0.
    if (bDefaultFocus) {
        for (const auto& c : pTemplate->controls) {
            if ((c.style & WS_TABSTOP) != 0 && (c.style & WS_DISABLED) == 0 &&
                Control(c.id).IsWindowVisible()) {
                m_nFocusedControl = c.id;
                break;
            }
        }
    }
}

// For the test, not the dialog: a wrong id is a mistake in the test and ends it with an exception.
// GetListView is the dialog's way to the same control.
FakeListView& ScriptedHost::ListView(int nId) {
    const auto it = m_listViews.find(nId);
    if (it == m_listViews.end()) {
        throw std::logic_error("no list view " + std::to_string(nId));
    }
    return *it->second;
}

FakeButton& ScriptedHost::Button(int nId) {
    const auto it = m_buttons.find(nId);
    if (it == m_buttons.end()) {
        throw std::logic_error("no button " + std::to_string(nId));
    }
    return *it->second;
}

// Goes through GetDlgItem, so a wrong id records a failure before it throws.
IWindowPeer& ScriptedHost::Control(int nId) {
    if (IWindowPeer* pPeer = GetDlgItem(nId)) {
        return *pPeer;
    }
    throw std::logic_error("no control " + std::to_string(nId));
}

// For the dialog: a missing id is recorded as a failure and the dialog gets null, with no
// exception thrown through its handler.
IListViewPeer* ScriptedHost::GetListView(int nId) {
    const auto it = m_listViews.find(nId);
    if (it == m_listViews.end()) {
        ADD_FAILURE() << "the dialog asked for list view " << nId << ", which it does not have";
        return nullptr;
    }
    return it->second.get();
}

IButtonPeer* ScriptedHost::GetButton(int nId) {
    const auto it = m_buttons.find(nId);
    if (it == m_buttons.end()) {
        ADD_FAILURE() << "the dialog asked for button " << nId << ", which it does not have";
        return nullptr;
    }
    return it->second.get();
}

IWindowPeer* ScriptedHost::GetDlgItem(int nId) {
    if (const auto it = m_listViews.find(nId); it != m_listViews.end()) {
        return it->second.get();
    }
    if (const auto it = m_buttons.find(nId); it != m_buttons.end()) {
        return it->second.get();
    }
    if (const auto it = m_windows.find(nId); it != m_windows.end()) {
        return it->second.get();
    }
    ADD_FAILURE() << "the dialog asked for control " << nId << ", which it does not have";
    return nullptr;
}

// Returns the front step if it is of kind T, and otherwise records a failure and returns null. The
// step stays in the queue, which owns it; the caller pops it once it has read the answer, and the
// pointer is dead from then on.
template <class T> T* ScriptedHost::NextStep(const std::string& prompt) {
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected " << prompt << ": the script expects nothing more";
        return nullptr;
    }
    auto* pStep = dynamic_cast<T*>(m_script.front().get());
    if (pStep == nullptr) {
        // The awaited step stays, so that it is reported too if it never comes.
        ADD_FAILURE() << "unexpected " << prompt << ": the script expects "
                      << m_script.front()->Describe();
        return nullptr;
    }
    return pStep;
}

int ScriptedHost::AfxMessageBox(const std::string& text, UINT nType) {
    Log("application box: " + text);
    auto* pStep = NextStep<MessageBoxStep>("application box " + Quote(text));
    // Both sorts of box share one step class, so the flag has to be compared as well. On a
    // mismatch the step is not popped and goes on waiting for its own box.
    if (pStep == nullptr || !pStep->m_bAfx) {
        if (pStep != nullptr) {
            ADD_FAILURE() << "an application box " << Quote(text)
                          << " came where the script expects " << pStep->Describe();
        }
        // The mask strips icon and default-button bits, so MB_OK with an icon still counts as
        // MB_OK. A box with more buttons is answered with cancel, so that an unplanned question is
        // not agreed to.
        return (nType & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
    std::vector<std::string> mismatches;
    // The text is checked for each box, hence the wrapping; the type only when the test has set
    // it.
    Check(mismatches, "text", std::optional<TextMatcher>(pStep->m_text), text);
    Check(mismatches, "type", pStep->m_nType, nType);
    FailMismatch(pStep->Describe(), mismatches);
    // Copied first, because pop_front destroys the step.
    const int nAnswer = pStep->m_nAnswer;
    m_script.pop_front();
    return nAnswer;
}

int ScriptedHost::MessageBox(const std::string& text, const std::string& caption, UINT nType) {
    Log("box: " + text);
    auto* pStep = NextStep<MessageBoxStep>("box " + Quote(text) + ", caption " + Quote(caption));
    if (pStep == nullptr || pStep->m_bAfx) {
        if (pStep != nullptr) {
            ADD_FAILURE() << "the window's box " << Quote(text) << " came where the script expects "
                          << pStep->Describe();
        }
        // The answer to an unplanned box is the one that declines. MB_YESNO has no cancel button,
        // so there it is IDNO.
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
        }
    }
    std::vector<std::string> mismatches;
    Check(mismatches, "text", std::optional<TextMatcher>(pStep->m_text), text);
    Check(mismatches, "caption", pStep->m_caption, caption);
    Check(mismatches, "style", pStep->m_nType, nType);
    FailMismatch(pStep->Describe(), mismatches);
    const int nAnswer = pStep->m_nAnswer;
    m_script.pop_front();
    return nAnswer;
}

std::optional<std::string> ScriptedHost::DoFileDialog(const FileDialogRequest& request) {
    const std::string kind = request.bOpenFileDialog ? "open dialog" : "save dialog";
    Log(kind + ": " + request.fileName);
    auto* pStep = NextStep<FileDialogStep>(kind);
    if (pStep == nullptr) {
        // No file name means the user cancelled.
        return std::nullopt;
    }
    std::vector<std::string> mismatches;
    // Unlike a box of the wrong sort, an open dialog in place of a save dialog uses up the step:
    // the mismatch is reported and the scripted answer is given all the same.
    if (pStep->m_bOpen != request.bOpenFileDialog) {
        mismatches.push_back(pStep->Describe() + ", got " + kind);
    }
    Check(mismatches, "file name", pStep->m_fileName, request.fileName);
    Check(mismatches, "filter", pStep->m_filter, request.filter);
    Check(mismatches, "default extension", pStep->m_defExt, request.defExt);
    Check(mismatches, "flags", pStep->m_nFlags, request.flags);
    FailMismatch(pStep->Describe(), mismatches);
    auto answer = pStep->m_answer;
    m_script.pop_front();
    return answer;
}

// The label is not compared; the caption is checked each time and the initial text only if the
// test has set it.
std::optional<std::string> ScriptedHost::PromptText(const std::string& caption,
                                                    const std::string& /*label*/,
                                                    const std::string& text) {
    Log("text prompt " + caption);
    auto* pStep = NextStep<TextPromptStep>("text prompt \"" + caption + "\"");
    if (pStep == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> mismatches;
    Check(mismatches, "caption", std::optional<std::string>(pStep->m_caption), caption);
    Check(mismatches, "text", pStep->m_text, text);
    FailMismatch(pStep->Describe(), mismatches);
    const auto answer = pStep->m_answer;
    m_script.pop_front();
    return answer;
}

// nCardFormat goes both ways: on entry it is the selection the dialog would show, which the script
// can check, and on IDOK it holds the scripted choice. On a cancel it keeps its value.
int ScriptedHost::DoCardTypeDialog(int& nCardFormat) {
    Log("card-type dialog");
    auto* pStep = NextStep<CardTypeStep>("card-type dialog");
    if (pStep == nullptr) {
        return IDCANCEL;
    }
    std::vector<std::string> mismatches;
    Check(mismatches, "selection", pStep->m_nSelection, nCardFormat);
    FailMismatch(pStep->Describe(), mismatches);
    const auto choice = pStep->m_nChoice;
    m_script.pop_front();
    if (!choice) {
        return IDCANCEL;
    }
    nCardFormat = *choice;
    return IDOK;
}

std::unique_ptr<IDrawContext> ScriptedHost::GetClientDC() {
    return std::make_unique<DrawContext>(*this);
}

int ScriptedHost::TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT /*nFlags*/, CPoint pt) {
    Log("popup menu " + std::to_string(menu.id));
    auto* pStep = NextStep<PopupMenuStep>("popup menu " + std::to_string(menu.id));
    if (pStep == nullptr) {
        // 0 is what a popup menu returns when it is closed without a choice.
        return 0;
    }
    std::vector<std::string> mismatches;
    Check(mismatches, "menu", std::optional<int>(pStep->m_nMenuId), menu.id);
    Check(mismatches, "submenu", std::optional<int>(pStep->m_nPopup), nPopup);
    Check(mismatches, "position", pStep->m_pt, pt);
    // The index is checked before the items are read. With a submenu that does not exist the
    // greyed states are skipped, as there is nothing to look them up in.
    if (nPopup < 0 || static_cast<std::size_t>(nPopup) >= menu.popups.size()) {
        mismatches.push_back("a submenu that exists, got " + std::to_string(nPopup));
    } else {
        // Only the items the test has named are compared; others may be in either state.
        for (const auto& [nId, bGrayed] : pStep->m_grayed) {
            const auto& items = menu.popups[static_cast<std::size_t>(nPopup)].items;
            const auto it = std::find_if(items.begin(), items.end(),
                                         [nId = nId](const auto& item) { return item.id == nId; });
            if (it == items.end()) {
                mismatches.push_back("an item " + std::to_string(nId) + ", got none");
            } else if (it->bGrayed != bGrayed) {
                mismatches.push_back("item " + std::to_string(nId) +
                                     (bGrayed ? " greyed" : " enabled") + ", got it " +
                                     (it->bGrayed ? "greyed" : "enabled"));
            }
        }
    }
    FailMismatch(pStep->Describe(), mismatches);
    const int nCommand = pStep->m_nCommand;
    m_script.pop_front();
    return nCommand;
}

// Not a real PNG but a plain form that tests can compare byte for byte: a text line with the size,
// then red, green, blue and alpha for each pixel. A 2 x 1 picture gives "PNG 2x1", a line feed and
// 8 bytes, 16 in all. Pixels beyond the end of alpha get 0.
std::vector<std::uint8_t> ScriptedPng(const CBitmap& picture, std::span<const std::uint8_t> alpha) {
    const std::string head =
        "PNG " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + "\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    const auto pixels = picture.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const COLORREF c = pixels[i];
        bytes.insert(bytes.end(), {GetRValue(c), GetGValue(c), GetBValue(c),
                                   i < alpha.size() ? alpha[i] : std::uint8_t{0}});
    }
    return bytes;
}

std::vector<std::uint8_t> ScriptedHost::EncodePng(const CBitmap& picture,
                                                  std::span<const std::uint8_t> alpha) {
    // Picture and alpha are stored at the same index of the two lists. The alpha bytes are copied
    // because a span only points into the caller's memory.
    m_encoded.push_back(picture);
    m_encodedAlpha.emplace_back(alpha.begin(), alpha.end());
    return ScriptedPng(picture, alpha);
}

// Only the first call counts; later ones neither change the result nor send WM_DESTROY again.
void ScriptedHost::EndDialog(int nResult) {
    if (!m_bRunning) {
        return;
    }
    // As the real window does: hidden first, then destroyed, and the dialog hears of it.
    Log("end dialog " + std::to_string(nResult));
    // Cleared before the message goes out, so that a WM_DESTROY handler that calls EndDialog
    // itself returns at once instead of looping.
    m_bRunning = false;
    m_nResult = nResult;
    m_bVisible = false;
    m_pDialog->SendMessage(WM_DESTROY, 0, 0);
}

// The names are in the host only while the message is being handled, so a handler has to fetch
// them before it returns.
void ScriptedHost::DropFiles(CDialog& dlg, std::vector<std::string> files) {
    Log("drop: " + std::to_string(files.size()) + " files");
    m_dropped = std::move(files);
    dlg.SendMessage(WM_DROPFILES, 0, 0);
    m_dropped.clear();
}

void ScriptedHost::DropSave(CDialog& dlg, int nItem, int nId) {
    Log("drop save: " + std::to_string(nItem) + " on " + std::to_string(nId));
    dlg.SendMessage(WM_DROPSAVE, nItem, nId);
}

// Runs the dialog from start to result in one call. There is no message loop: the session function
// plays the user and has to end the dialog before it returns. With no session set, the dialog gets
// a click on Cancel.
int ScriptedHost::RunModalDialog(CDialog& dlg) {
    Start(dlg);
    if (m_session) {
        m_session(dlg);
    } else {
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDCANCEL);
    }
    if (m_bRunning) {
        ADD_FAILURE() << "the session left the dialog running; ending it with IDCANCEL";
        // This also gives m_nResult a value, which Start has cleared and the return below needs.
        EndDialog(IDCANCEL);
    }
    return *m_nResult;
}

// The key and the application name form the prefix of each entry, so stores opened under different
// keys stay apart in the one settings map.
std::unique_ptr<ISettingsStore> ScriptedHost::OpenSettingsStore(const std::string& registryKey) {
    return std::make_unique<SettingsStore>(*this, registryKey + "/" + m_strAppName);
}

// The queue owns the step from here on. The reference returned lets the test add to it, and holds
// until the prompt has been answered or VerifyScriptDone has emptied the script; queueing more
// steps does not disturb it.
ScriptedHost::MessageBoxStep& ScriptedHost::ExpectMessageBox(TextMatcher text, TextMatcher caption,
                                                             UINT nType) {
    auto* pStep = new MessageBoxStep(false, std::move(text));
    m_script.emplace_back(pStep);
    pStep->m_caption = std::move(caption);
    pStep->m_nType = nType;
    return *pStep;
}

// Takes no caption, as AfxMessageBox passes none to compare.
ScriptedHost::MessageBoxStep& ScriptedHost::ExpectAfxMessageBox(TextMatcher text) {
    auto* pStep = new MessageBoxStep(true, std::move(text));
    m_script.emplace_back(pStep);
    return *pStep;
}

// Save and open dialogs share one step class; the flag tells them apart when the prompt comes.
ScriptedHost::FileDialogStep& ScriptedHost::ExpectSaveDialog() {
    auto* pStep = new FileDialogStep(false);
    m_script.emplace_back(pStep);
    return *pStep;
}

ScriptedHost::FileDialogStep& ScriptedHost::ExpectOpenDialog() {
    auto* pStep = new FileDialogStep(true);
    m_script.emplace_back(pStep);
    return *pStep;
}

ScriptedHost::CardTypeStep& ScriptedHost::ExpectCardTypeDialog() {
    auto* pStep = new CardTypeStep();
    m_script.emplace_back(pStep);
    return *pStep;
}

ScriptedHost::TextPromptStep& ScriptedHost::ExpectTextPrompt(std::string caption) {
    auto* pStep = new TextPromptStep(std::move(caption));
    m_script.emplace_back(pStep);
    return *pStep;
}

// Menu id and submenu index are compared each time the step is used; the position only if the test
// sets it.
ScriptedHost::PopupMenuStep& ScriptedHost::ExpectPopupMenu(int nMenuId, int nPopup) {
    auto* pStep = new PopupMenuStep(nMenuId, nPopup);
    m_script.emplace_back(pStep);
    return *pStep;
}

} // namespace testsupport
