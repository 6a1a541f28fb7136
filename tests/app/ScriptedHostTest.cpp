/*
 * Checks that the scripted host reports a failure when prompts and script disagree: a prompt out
 * of turn, one with other details, a step left over, or a dialog not ended. Each host lives inside
 * the statement given to EXPECT_NONFATAL_FAILURE, which takes up the failure and looks for the
 * given text in it.
 */
#include "ScriptedHost.h"

#include "app/CQuillboxDlg.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// The scripted host is what tells a wrong prompt from a right one in every test of the main
// window, so it must itself fail loudly.
namespace {

using testsupport::ScriptedHost;

TEST(ScriptedHost, FailsOnAPromptTheScriptDoesNotExpect) {
    // Exactly one failure is allowed in the statement, so the inner EXPECT_EQ must pass: the host
    // still returns an answer after reporting.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            EXPECT_EQ(host.MessageBox("Surprise", "Save File", MB_OKCANCEL), IDCANCEL);
        },
        "unexpected box \"Surprise\"");
    // The file dialog at the end uses up the step; otherwise its being left over would count as a
    // second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.ExpectSaveDialog();
            EXPECT_EQ(host.AfxMessageBox("Surprise", MB_OK), IDOK);
            // The awaited step is still there for the prompt it stands for.
            FileDialogRequest request;
            request.bOpenFileDialog = false;
            EXPECT_EQ(host.DoFileDialog(request), std::nullopt);
        },
        "the script expects save dialog");
}

TEST(ScriptedHost, FailsOnAPromptThatDiffersFromTheScript) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL)
                .Answer(IDOK);
            EXPECT_EQ(host.MessageBox("Do you want to save 1st Card?", "Save File",
                                      MB_OKCANCEL | MB_ICONQUESTION),
                      IDOK);
        },
        "expected style");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.ExpectSaveDialog().WithFilter("A|*.a|").AnswerPath("/x");
            FileDialogRequest request;
            request.bOpenFileDialog = false;
            request.filter = "B|*.b|";
            EXPECT_EQ(host.DoFileDialog(request), "/x");
        },
        "expected filter");
}

TEST(ScriptedHost, FailsOnAStepLeftOver) {
    // Nothing is called after queueing: the failure comes from the host's destruction at the
    // closing brace.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.ExpectPopupMenu(136, 0);
        },
        "the script still expects: popup menu 136");
}

TEST(ScriptedHost, FailsWhenASessionLeavesTheDialogRunning) {
    // The session does nothing, so the dialog is never ended.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            CQuillboxDlg dlg;
            host.WhileRunning([](CDialog&) {});
            EXPECT_EQ(host.RunModalDialog(dlg), IDCANCEL);
        },
        "left the dialog running");
}

} // namespace
