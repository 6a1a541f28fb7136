/*
 * Runs the window against a scripted host, with card files written to a temporary directory, and
 * checks what lands in the two slots and their lists. Command-line and drag tests go through
 * Start, which registers a callback, runs the program and cancels the window once the checks are
 * made. The file-drop test builds the dialog itself, so it can drop more than once on the same
 * window. Each message box is scripted before the action that brings it up.
 */
#include "app/CQuillboxApp.h"

#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Cards that reach the window from outside it: named on the command line, dropped from a file
// manager, and saves dragged from one slot's list onto the other slot's button.
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace testsupport;

const std::string kSameFile = "另一卡文件相同!";

class FromOutside : public testing::Test {
protected:
    // Product code and save identifier come from the position in titles: the second title gets
    // SLUS-00001 and S1 in whichever card it is. The first saves of two cards therefore share both
    // and differ only in title. Ten titles is the limit for a ten-character code, as index 10
    // would give SLUS-000010.
    std::string Card(const std::string& name, const std::vector<std::string>& titles) {
        std::vector<SaveSpec> saves;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            saves.push_back({.productCode = "SLUS-0000" + std::to_string(i),
                             .saveId = "S" + std::to_string(i),
                             .title = titles[i]});
        }
        const std::string path = dir.File(name);
        // The extension picks the format, so a test chooses it by naming the file: b.gme is
        // written as a GME card, b.mem as a MEM one.
        WriteBytes(path, NewCardFile(CardFormatFromExtension(FileExtension(path)), saves));
        return path;
    }

    // Runs the program with the given command-line files; check looks at the window as it
    // starts, then Escape ends it.
    void Start(std::vector<std::string> files, const std::function<void(CQuillboxDlg&)>& check) {
        host.WhileRunning([&](CDialog& dlg) {
            // A failed ASSERT inside check returns from check alone, so the cancel after it is
            // still sent and the run can end.
            check(static_cast<CQuillboxDlg&>(dlg));
            dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDCANCEL);
        });
        CQuillboxApp(host, std::move(files)).InitInstance();
    }

    ScriptedHost host;
    TempDir dir;
};

TEST_F(FromOutside, TwoFilesOnTheCommandLineOpenInTheTwoSlots) {
    const std::string a = Card("a.mcd", {"ALPHA", "BRAVO"});
    const std::string b = Card("b.gme", {"CHARLIE"});
    Start({a, b}, [&](CQuillboxDlg& dlg) {
        ASSERT_NE(dlg.m_pCard1, nullptr);
        ASSERT_NE(dlg.m_pCard2, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, a);
        EXPECT_EQ(dlg.m_pCard2->m_strFileName, b);
        EXPECT_EQ(dlg.m_pCard2->m_nFormat, kFormatGME);
        // Opening the second file does not make its slot current. The file name and block count
        // below therefore belong to a.mcd, with its two saves, and not to b.gme, which has one.
        EXPECT_EQ(dlg.m_nCurSlot, 0);
        EXPECT_EQ(host.Text(IDC_FILENAME), a);
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "2");
        EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
        EXPECT_THAT(host.ListView(IDC_LIST2).ItemTexts(), ElementsAre("CHARLIE"));
    });
}

TEST_F(FromOutside, AFileThatCannotBeReadIsReportedAndTheOtherStillOpens) {
    const std::string missing = dir.File("missing.mcd");
    const std::string b = Card("b.mcd", {"CHARLIE"});
    host.ExpectAfxMessageBox(AllOf(HasSubstr(missing), HasSubstr("No such file")));
    Start({missing, b}, [&](CQuillboxDlg& dlg) {
        ASSERT_NE(dlg.m_pCard1, nullptr);
        // The unreadable file still leaves a card in the first slot, one without records, and the
        // second file does not move up to take its place.
        EXPECT_TRUE(dlg.m_pCard1->m_records.empty());
        ASSERT_NE(dlg.m_pCard2, nullptr);
        EXPECT_THAT(host.ListView(IDC_LIST2).ItemTexts(), ElementsAre("CHARLIE"));
    });
}

TEST_F(FromOutside, TheSameFileTwiceIsRefusedForTheSecondSlot) {
    const std::string a = Card("a.mcd", {"ALPHA"});
    host.ExpectAfxMessageBox(kSameFile);
    Start({a, a}, [&](CQuillboxDlg& dlg) {
        EXPECT_NE(dlg.m_pCard1, nullptr);
        // Here the slot stays null, unlike the unreadable file above, which leaves an empty card.
        EXPECT_EQ(dlg.m_pCard2, nullptr);
    });
}

TEST_F(FromOutside, ADroppedFileOpensInTheCurrentSlotAfterTheSavePrompt) {
    const std::string a = Card("a.mcd", {"ALPHA"});
    const std::string b = Card("b.mem", {"BRAVO", "CHARLIE"});
    CQuillboxDlg dlg;
    host.Start(dlg);
    host.DropFiles(dlg, {a, b}); // of several, the first
    ASSERT_NE(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, a);

    dlg.m_pCard1->m_bModified = 1;
    // Cancel declines only the saving. The drop itself goes on, and b replaces the changed card in
    // the slot.
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL)
        .Answer(IDCANCEL);
    host.DropFiles(dlg, {b});
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, b);
    EXPECT_EQ(dlg.m_pCard1->m_nFormat, kFormatMEM);
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("BRAVO", "CHARLIE"));
    host.VerifyScriptDone();
}

TEST_F(FromOutside, ASaveDroppedOnTheOtherSlotsButtonIsCopiedThere) {
    const std::string a = Card("a.mcd", {"ALPHA", "BRAVO"});
    const std::string b = Card("b.mcd", {"CHARLIE"});
    Start({a, b}, [&](CQuillboxDlg& dlg) {
        FakeListView& list = host.ListView(IDC_LIST1);
        // The click focuses BRAVO, entry 1, which is the entry the drops below must name to count
        // as a drag.
        list.ClickItem(1);
        host.DropSave(dlg, 1, IDC_MEMCARD1); // its own slot: nothing
        host.DropSave(dlg, 0, IDC_MEMCARD2); // not the entry the drag began on: nothing
        EXPECT_EQ(dlg.m_pCard2->CountLiveRecords(), 1);

        host.DropSave(dlg, 1, IDC_MEMCARD2);
        EXPECT_THAT(host.ListView(IDC_LIST2).ItemTexts(), ElementsAre("CHARLIE", "BRAVO"));
        EXPECT_EQ(dlg.m_pCard2->m_bModified, 1);

        // Copy's rules: the same save again is refused with Copy's message.
        host.ExpectAfxMessageBox("另一记忆卡已存在同样记录!");
        host.DropSave(dlg, 1, IDC_MEMCARD2);
        dlg.m_pCard2->m_bModified = 0; // no exit prompt for this test
    });
    host.VerifyScriptDone();
}

} // namespace
