/*
 * Covers the main dialog's two card slots: switching between them, the popup menu with its Cut
 * command, and the questions asked on the way out. Cards are mostly put straight into the current
 * slot, so a test has to select a slot before filling it. Commands and notifications then go
 * through SendMessage as they would from the controls. The checks compare three things that must
 * agree: the slot's card, its list control with the image list, and the file name and count
 * fields. Prompts are queued on the host before the command that raises them.
 */
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::CardWithSaves;
using testsupport::LiveTitles;
using testsupport::PutInCurrentSlot;
using testsupport::ScriptedHost;

// host is declared before dlg, so the dialog is destroyed first, while the host it was started on
// still exists.
class MainWindow : public testing::Test {
protected:
    MainWindow() { host.Start(dlg); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }
    // List controls report a right click as a notification, not as a command, so this takes
    // another route than Click.
    void RightClick(int nListId) { dlg.SendMessage(WM_NOTIFY, NM_RCLICK, nListId); }

    // A card of three saves in the current slot, as if just opened from path.
    CMemCard& PutThree(const std::string& path = "/cards/three.mcd") {
        // The slot owns the card; the returned reference is good only until that card is closed or
        // replaced.
        return PutInCurrentSlot(dlg,
                                CardWithSaves({"ALPHA", "BRAVO", "CHARLIE"}, kFormatMCD, path));
    }

    ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST(QuillboxDlg, ConstructedWithBothSlotsEmptyAndNothingCurrent) {
    // Not started on any host, so this is the state left by the constructor alone. The current
    // list and image list stay null until the dialog starts.
    CQuillboxDlg dlg;
    EXPECT_EQ(dlg.GetTemplateId(), IDD_QUILLBOX_DIALOG);
    EXPECT_EQ(dlg.m_nCurSlot, 0);
    EXPECT_EQ(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard2, nullptr);
    EXPECT_EQ(dlg.m_pCurCard, nullptr);
    EXPECT_EQ(dlg.m_pCurList, nullptr);
    EXPECT_EQ(dlg.m_pCurImgList, nullptr);
    EXPECT_FALSE(dlg.m_imgList1);
    EXPECT_FALSE(dlg.m_imgList2);
    EXPECT_EQ(dlg.m_strOpenPath, "");
}

TEST_F(MainWindow, StartsOnMemCard1WithMemCard2HiddenInTheSamePlace) {
    EXPECT_EQ(host.Button(IDC_MEMCARD1).GetCheck(), BST_CHECKED);
    EXPECT_EQ(host.Button(IDC_MEMCARD2).GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(host.ListView(IDC_LIST1).IsWindowVisible());
    EXPECT_FALSE(host.ListView(IDC_LIST2).IsWindowVisible());
    // Both lists share one rectangle and only one is visible, so switching slots looks like one
    // list changing its content.
    EXPECT_EQ(host.ListView(IDC_LIST2).GetWindowRect(), host.ListView(IDC_LIST1).GetWindowRect());
    EXPECT_EQ(host.Text(IDC_FILENAME), "");
    // Blank, not "0": there is no card yet whose saves could be counted.
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "");
    EXPECT_EQ(host.FocusedControl(), IDC_LIST1);
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
    EXPECT_EQ(dlg.m_pCurImgList, &dlg.m_imgList1);
    EXPECT_EQ(dlg.m_pCurCard, nullptr);
}

TEST_F(MainWindow, SwitchingShowsTheSlotsListAndCardAndPutsBothListsAtList1sPlace) {
    CMemCard& card = PutThree();
    // Wherever list 1009 is, the shown list goes there.
    const CRect moved{5, 60, 200, 190};
    // Moves only the first list. After the switch both must be at this place, which shows that the
    // position is read from the first list each time and not remembered from the start.
    host.ListView(IDC_LIST1).MoveWindow(moved);

    Click(IDC_MEMCARD2);
    EXPECT_EQ(dlg.m_nCurSlot, 1);
    EXPECT_EQ(host.Button(IDC_MEMCARD1).GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(host.Button(IDC_MEMCARD2).GetCheck(), BST_CHECKED);
    EXPECT_FALSE(host.ListView(IDC_LIST1).IsWindowVisible());
    EXPECT_TRUE(host.ListView(IDC_LIST2).IsWindowVisible());
    EXPECT_EQ(host.ListView(IDC_LIST2).GetWindowRect(), moved);
    EXPECT_EQ(host.ListView(IDC_LIST1).GetWindowRect(), moved);
    // The second slot has no card, so the first card's name and count must not be left standing.
    EXPECT_EQ(host.Text(IDC_FILENAME), "");
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "");
    EXPECT_EQ(dlg.m_pCurCard, nullptr);
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list2);
    EXPECT_EQ(dlg.m_pCurImgList, &dlg.m_imgList2);

    Click(IDC_MEMCARD1);
    EXPECT_EQ(host.Button(IDC_MEMCARD1).GetCheck(), BST_CHECKED);
    EXPECT_EQ(host.Button(IDC_MEMCARD2).GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(host.ListView(IDC_LIST1).IsWindowVisible());
    EXPECT_FALSE(host.ListView(IDC_LIST2).IsWindowVisible());
    // Both fields are written anew from the card that stayed in the slot while it was hidden.
    EXPECT_EQ(host.Text(IDC_FILENAME), "/cards/three.mcd");
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");
    EXPECT_EQ(dlg.m_pCurCard, &card);
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO", "CHARLIE"));
}

TEST_F(MainWindow, EachSlotKeepsItsCardListAndImageListThroughSwitchesAndCloses) {
    CMemCard& card1 = PutThree("/cards/one.mcd");
    Click(IDC_MEMCARD2);
    CMemCard& card2 =
        PutInCurrentSlot(dlg, CardWithSaves({"DELTA", "ECHO"}, kFormatMCD, "/cards/two.mcd"));
    const HIMAGELIST images1 = host.ListView(IDC_LIST1).GetImageList(LVSIL_SMALL);
    const HIMAGELIST images2 = host.ListView(IDC_LIST2).GetImageList(LVSIL_SMALL);
    ASSERT_NE(images1, nullptr);
    // Each slot needs an image list of its own; with a shared one, closing one card would take
    // away the other's icons.
    ASSERT_NE(images2, images1);

    // What the window must show while one slot is current. The pointers and handles are taken
    // before any switching, so a rebuilt card or image list would be noticed.
    struct Shown {
        int nButton, nList;
        const CMemCard* pCard;
        HIMAGELIST images;
        const char *name, *count;
    };
    const Shown slot1{IDC_MEMCARD1, IDC_LIST1, &card1, images1, "/cards/one.mcd", "3"};
    const Shown slot2{IDC_MEMCARD2, IDC_LIST2, &card2, images2, "/cards/two.mcd", "2"};
    // The second slot is current at this point, so every round is a real switch, and the loop ends
    // on the second slot, the one closed below.
    for (const Shown& s : {slot1, slot2, slot1, slot2}) {
        SCOPED_TRACE(s.name);
        Click(s.nButton);
        EXPECT_EQ(dlg.m_pCurCard, s.pCard);
        // The current list is compared through the control it is attached to, not just by its
        // address.
        EXPECT_EQ(dlg.m_pCurList->GetPeer(), &host.ListView(s.nList));
        EXPECT_EQ(dlg.m_pCurImgList->GetSafeHandle(), s.images);
        EXPECT_TRUE(host.ListView(s.nList).IsWindowVisible());
        EXPECT_EQ(host.Text(IDC_FILENAME), s.name);
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), s.count);
    }

    // Closing the current slot leaves the other one as it was.
    dlg.CloseCurrentCard();
    EXPECT_EQ(dlg.m_pCard2, nullptr);
    EXPECT_FALSE(dlg.m_imgList2);
    EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), 0);
    // The same card object and the same image list handle as before, so the first slot was neither
    // reloaded nor rebuilt.
    EXPECT_EQ(dlg.m_pCard1.get(), &card1);
    EXPECT_EQ(dlg.m_imgList1.GetSafeHandle(), images1);
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO", "CHARLIE"));
    Click(IDC_MEMCARD1);
    EXPECT_EQ(dlg.m_pCurCard, &card1);
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");
}

TEST_F(MainWindow, ClickingTheCurrentSlotAgainOnlyRewritesTheTwoFields) {
    PutThree();
    host.ListView(IDC_LIST1).ClickItem(1);
    // Wrong text is put in on purpose; without it the test could not tell a rewrite from fields
    // that were left alone.
    host.Control(IDC_FILENAME).SetWindowText("stale");
    host.Control(IDC_BLOCKCOUNT).SetWindowText("99");

    Click(IDC_MEMCARD1);
    EXPECT_EQ(host.Text(IDC_FILENAME), "/cards/three.mcd");
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");
    EXPECT_EQ(host.Button(IDC_MEMCARD1).GetCheck(), BST_CHECKED);
    // The focus is still on the second entry and there are still three, so the list was neither
    // refilled nor filled twice.
    EXPECT_EQ(host.ListView(IDC_LIST1).FocusedItem(), 1);
    EXPECT_EQ(host.ListView(IDC_LIST1).ItemTexts().size(), 3u);
    EXPECT_FALSE(dlg.m_pCurCard->m_bModified);
}

TEST_F(MainWindow, ASlotWithACardShowsTheCountOfItsListNotOfItsRecords) {
    // A blank card (no file) into which nothing was copied yet shows an empty name and "0".
    PutInCurrentSlot(dlg, std::make_unique<CMemCard>());
    // The fields are written when a slot is selected, so going away and back is needed to see the
    // blank card's count.
    Click(IDC_MEMCARD2);
    Click(IDC_MEMCARD1);
    EXPECT_EQ(host.Text(IDC_FILENAME), "");
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "0");
}

// ---- The popup menu of list 1009.

TEST_F(MainWindow, RightClickWithoutAFocusedEntryShowsNoMenu) {
    PutThree();
    host.ListView(IDC_LIST1).SetSelectedItem(0); // selected is not focused
    RightClick(IDC_LIST1);                       // the host fails the test on any popup
    EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 3);
}

TEST_F(MainWindow, RightClickInMemCard2sListNeverShowsAMenu) {
    Click(IDC_MEMCARD2);
    // Fills the second slot, since that is the current one. Its entry is then focused, so the lack
    // of a menu comes from the list and not from a lack of focus.
    PutThree();
    host.ListView(IDC_LIST2).ClickItem(0);
    RightClick(IDC_LIST2);
    EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), 3);
}

TEST_F(MainWindow, PopupItemsWithoutAHandlerAndADismissedMenuDoNothing) {
    CMemCard& card = PutThree();
    host.ListView(IDC_LIST1).ClickItem(2);
    // The menu has to open at the mouse pointer, so the pointer is set to a known point that the
    // expectation can name.
    host.SetCursorPos({320, 240});
    // 0 stands for a menu closed without a choice.
    for (const int nCommand : {ID_POPUP_COPY, ID_POPUP_INFO, 0}) {
        SCOPED_TRACE(nCommand);
        host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0).At({320, 240}).Choose(nCommand);
        RightClick(IDC_LIST1);
        // Checked in every round, so that a menu that failed to appear cannot pass as one that did
        // nothing.
        host.VerifyScriptDone();
        EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO", "CHARLIE"));
        EXPECT_THAT(LiveTitles(card), ElementsAre("ALPHA", "BRAVO", "CHARLIE"));
        EXPECT_EQ(card.m_bModified, 0);
    }
}

TEST_F(MainWindow, CutRemovesTheFocusedEntryAndItsSaveButLeavesTheCount) {
    CMemCard& card = PutThree();
    auto& list = host.ListView(IDC_LIST1);
    list.SetSelectedItem(0);
    list.SetFocusedItem(1); // the focus decides, not the selection

    host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0).Choose(ID_POPUP_CUT);
    RightClick(IDC_LIST1);

    // Selected ALPHA stays and focused BRAVO goes. The list and the live records must show the
    // same titles in the same order, since later commands find a save by its position in the list.
    EXPECT_THAT(list.ItemTexts(), ElementsAre("ALPHA", "CHARLIE"));
    EXPECT_EQ(LiveTitles(card), list.ItemTexts());
    EXPECT_EQ(card.m_records.size(), 3u); // marked, never removed
    EXPECT_EQ(card.m_records[1]->m_bDeleted, 1);
    EXPECT_EQ(card.m_bModified, 1);
    // Cut does not touch the count field, which still says 3 with two entries listed. It is
    // brought up to date when the slot is selected again, as the end of this test shows.
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");

    // Entry 1 now stands for CHARLIE, and a second Cut of it must take CHARLIE.
    list.SetFocusedItem(1);
    // Sent without the menu. The records are now ALPHA, BRAVO (deleted) and CHARLIE, so entry 1
    // has to skip the deleted one and reach record 2; using the index directly would hit BRAVO
    // again.
    dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_CUT);
    EXPECT_THAT(list.ItemTexts(), ElementsAre("ALPHA"));
    EXPECT_EQ(LiveTitles(card), list.ItemTexts());

    Click(IDC_MEMCARD2);
    Click(IDC_MEMCARD1);
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "1");
}

TEST_F(MainWindow, CutWithNothingFocusedChangesNothing) {
    CMemCard& card = PutThree();
    // With no focused entry there is no position to cut. The card must not even be marked as
    // modified, or closing it would ask for no reason.
    dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_CUT);
    EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 3);
    EXPECT_EQ(card.m_bModified, 0);
    EXPECT_EQ(card.CountLiveRecords(), 3);
}

TEST_F(MainWindow, ACutSaveIsLeftOutWhenTheCardIsWrittenBack) {
    testsupport::TempDir dir;
    const std::string path = dir.File("card.mcd");
    // Uses a real file, because the point is what reaches the disk and not what the card in memory
    // says.
    testsupport::WriteBytes(path, testsupport::CardBuilder()
                                      .Save(0, {.saveId = "S0", .title = "ALPHA"})
                                      .Save(1, {.saveId = "S1", .title = "BRAVO"})
                                      .Save(2, {.saveId = "S2", .title = "CHARLIE"})
                                      .Image());
    testsupport::OpenInCurrentSlot(dlg, path, kFormatMCD);
    host.ListView(IDC_LIST1).ClickItem(0);
    host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0).Choose(ID_POPUP_CUT);
    RightClick(IDC_LIST1);

    // Queued for the exit below, where the modified card is offered for saving under its own path.
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().WithFileName(path).AnswerPath(path);
    Click(IDCANCEL);

    // A separate card reads the file again, so deleted records still held by the dialog cannot
    // affect the result.
    CMemCard reread;
    reread.m_strFileName = path;
    reread.LoadFile();
    EXPECT_THAT(LiveTitles(reread), ElementsAre("BRAVO", "CHARLIE"));
}

// ---- Ending the dialog.

struct ExitCase {
    const char* name;
    // A modified flag matters only where the slot's load flag is set; otherwise there is no card
    // to mark.
    bool bLoad1, bModified1, bLoad2, bModified2;
    int nCurrentSlot;
    // The questions expected, in order; empty when leaving must ask nothing.
    std::vector<std::string> prompts;
    friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
};

// Adds the parameter through WithParamInterface because MainWindow already derives from Test;
// TestWithParam would bring in that base a second time.
class ExitPrompts : public MainWindow, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPrompts, AskForEachModifiedCardInSlotOrder) {
    const ExitCase& c = GetParam();
    for (int nSlot : {0, 1}) {
        // PutThree fills whichever slot is current, so the slot has to be selected first.
        Click(nSlot == 0 ? IDC_MEMCARD1 : IDC_MEMCARD2);
        if (nSlot == 0 ? c.bLoad1 : c.bLoad2) {
            PutThree().m_bModified = (nSlot == 0 ? c.bModified1 : c.bModified2) ? 1 : 0;
        }
    }
    // Sets the slot that is current at exit, which must not influence the order of the questions.
    Click(c.nCurrentSlot == 0 ? IDC_MEMCARD1 : IDC_MEMCARD2);
    for (const auto& prompt : c.prompts) {
        host.ExpectMessageBox(prompt, "Save File", MB_OKCANCEL).Answer(IDCANCEL);
    }

    Click(IDCANCEL);
    EXPECT_EQ(host.Result(), IDCANCEL);
    EXPECT_FALSE(host.IsWindowVisible());
    // Cancel in the prompt declines the saving, not the closing.
    EXPECT_EQ(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard2, nullptr);
}

const std::string kAsk1 = "Do you want to save 1st Card?";
const std::string kAsk2 = "Do you want to save 2nd Card?";

// BothModifiedFromSlot2 is the case that pins down the order: it leaves with the second slot
// current and still expects the question about the first card before the other. The last two cases
// expect silence, with unmodified cards and with none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitPrompts,
    testing::Values(ExitCase{"BothModified", true, true, true, true, 0, {kAsk1, kAsk2}},
                    ExitCase{"BothModifiedFromSlot2", true, true, true, true, 1, {kAsk1, kAsk2}},
                    ExitCase{"OnlySlot2LoadedAndModified", false, false, true, true, 0, {kAsk2}},
                    ExitCase{"Slot1ModifiedSlot2Not", true, true, true, false, 1, {kAsk1}},
                    ExitCase{"NeitherModified", true, false, true, false, 0, {}},
                    ExitCase{"NoCards", false, false, false, false, 0, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MainWindow, AFailedSaveOfMemCard1AtExitIsReportedAndMemCard2IsStillOffered) {
    testsupport::TempDir dir;
    // The folder does not exist, so the file cannot be created and the save fails.
    const std::string badPath = (dir.Path() / "no such folder" / "one.mcd").string();
    const std::string goodPath = dir.File("two.mcd");
    PutThree("/cards/one.mcd").m_bModified = 1;
    Click(IDC_MEMCARD2);
    PutThree("/cards/two.mcd").m_bModified = 1;

    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(badPath);
    // The error is reported between the two questions, before the second card is offered.
    host.ExpectAfxMessageBox(HasSubstr(badPath));
    host.ExpectMessageBox(kAsk2, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(goodPath);
    Click(IDOK);

    // The dialog is ended first, with 1 for IDOK, and the questions follow. The failure of the
    // first save does not cut the sequence short.
    EXPECT_THAT(host.Events(),
                ElementsAre("end dialog 1", "box: " + kAsk1, "save dialog: /cards/one.mcd",
                            testing::StartsWith("application box: "), "box: " + kAsk2,
                            "save dialog: /cards/two.mcd"));
    // The card that could not be saved stays in its slot and is still marked as modified, while
    // the second one was written and closed.
    ASSERT_NE(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard1->m_bModified, 1);
    EXPECT_EQ(dlg.m_pCard2, nullptr);
    EXPECT_TRUE(std::filesystem::exists(goodPath));
}

} // namespace
