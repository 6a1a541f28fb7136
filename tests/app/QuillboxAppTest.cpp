/*
 * Runs the application object from InitInstance to its return against a scripted host and checks
 * the one setting it writes. The dialog runs inside InitInstance, so whatever happens in it,
 * including the prompts at exit, is registered on the host first. The host's event log then shows
 * that the setting comes last, after the dialog has ended and the prompts are answered.
 */
#include "app/CQuillboxApp.h"

#include "app/CQuillboxDlg.h"

#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using testing::ElementsAre;
using testing::Pair;
using testsupport::ScriptedHost;

const char kAsk1[] = "Do you want to save 1st Card?";
// The setting as the host's event log records it: the key path, then the value in quotes.
const char kSettingsLine[] = "settings: Quillbox/quillbox/1234/2345 = \"1236\"";

TEST(QuillboxApp, WritesTheValueOnceTheDialogHasEndedEvenWithNoCardEverOpened) {
    for (const int nEnd : {IDCANCEL, IDOK}) { // Escape or the close box; Enter
        SCOPED_TRACE(nEnd);
        ScriptedHost host;
        // Called while the dialog is running; the command it sends is what makes InitInstance
        // return.
        host.WhileRunning([&](CDialog& dlg) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nEnd); });
        CQuillboxApp app(host);
        // In MFC a false result ends the program without entering the main message loop, which is
        // right here as the dialog has already finished.
        EXPECT_FALSE(app.InitInstance());
        // Matches the whole log, so it checks the order and also that nothing else happened.
        EXPECT_THAT(host.Events(),
                    ElementsAre("end dialog " + std::to_string(nEnd), kSettingsLine));
        EXPECT_THAT(host.Settings(), ElementsAre(Pair("Quillbox/quillbox/1234/2345", "1236")));
    }
}

TEST(QuillboxApp, TheValueGoesUnderTheApplicationsOwnName) {
    ScriptedHost host;
    host.SetAppName("quillbox-nightly");
    CQuillboxApp(host).InitInstance();
    // Only the second part of the key follows the application's name; the first stays "Quillbox".
    EXPECT_THAT(host.Settings(), ElementsAre(Pair("Quillbox/quillbox-nightly/1234/2345", "1236")));
}

// Whatever the user answers at exit, the value is written, after the last prompt.
struct ExitAnswers {
    const char* name;
    // Queues the answers for one way out; target is a path in the test's temporary folder.
    std::function<void(ScriptedHost&, const std::string& target)> script;
    // Makes a failing test print the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const ExitAnswers& c, std::ostream* os) { *os << c.name; }
};

class QuillboxAppExit : public testing::TestWithParam<ExitAnswers> {};

TEST_P(QuillboxAppExit, TheValueIsWrittenAfterThePrompts) {
    testsupport::TempDir dir;
    ScriptedHost host;
    host.WhileRunning([](CDialog& d) {
        auto& dlg = static_cast<CQuillboxDlg&>(d);
        // Marked as modified so that leaving the dialog asks about saving; an unmodified card
        // would be closed without a prompt.
        testsupport::PutInCurrentSlot(dlg, testsupport::CardWithSaves({"ALPHA"})).m_bModified = 1;
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDCANCEL);
    });
    // Must come before InitInstance, during which all of these prompts are raised and answered.
    GetParam().script(host, dir.File("saved.mcd"));

    CQuillboxApp(host).InitInstance();
    host.VerifyScriptDone();
    ASSERT_FALSE(host.Events().empty());
    EXPECT_EQ(host.Events().back(), kSettingsLine);
    // Together with the check above: written once, and after everything else.
    EXPECT_EQ(std::count(host.Events().begin(), host.Events().end(), kSettingsLine), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QuillboxAppExit,
    testing::Values(
        ExitAnswers{"Cancel",
                    [](ScriptedHost& host, const std::string&) {
                        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDCANCEL);
                    }},
        ExitAnswers{"SaveDialogCancelled",
                    [](ScriptedHost& host, const std::string&) {
                        // No answer is given, so the host's default applies; the save dialog
                        // expected next shows that it counts as OK.
                        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL);
                        host.ExpectSaveDialog().Cancel();
                    }},
        ExitAnswers{"Saved",
                    [](ScriptedHost& host, const std::string& target) {
                        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL);
                        host.ExpectSaveDialog().AnswerPath(target);
                    }},
        ExitAnswers{"SaveFailed",
                    [](ScriptedHost& host, const std::string& target) {
                        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL);
                        // A path below folders that do not exist, so the save fails and is
                        // reported. The setting must be written even then.
                        host.ExpectSaveDialog().AnswerPath(target + "/below/a/file");
                        host.ExpectAfxMessageBox(testing::HasSubstr(target));
                    }}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
