// Saves the console deleted, in the window: shown greyed with a note, brought back by Restore
// in the popup menu, and asked about before they would be lost on the way to a Memory Library
// file.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace testsupport;
namespace fs = std::filesystem;

const std::string kNote = "deleted on the console";
// Block numbers count from 0, as in the chains below: CHARLIE was laid on 3, 4 and 5, DELTA on 4,
// so 4 is the block that clashes.
const std::string kTaken = "\"CHARLIE\" cannot be restored: block 4 is now used by \"DELTA\".";
constexpr UINT kAsk = MB_YESNO | MB_ICONQUESTION;
constexpr UINT kAskThree = MB_YESNOCANCEL | MB_ICONQUESTION;

// The state goes on the save's first block: 0x51 marks it as in use, 0xA1 as deleted on the
// console.
SaveSpec Titled(int n, const std::string& title, std::uint8_t state = 0x51) {
    SaveSpec s = NumberedSave(n);
    s.title = title;
    s.state = state;
    return s;
}

// ALPHA in use; BRAVO deleted over two blocks; CHARLIE deleted over three, its second block
// since taken by DELTA.
Bytes FourSaves(CardFormat format) {
    // List entries follow the first blocks, 0, 1, 3 and 4, so entry numbers and block numbers part
    // ways after BRAVO: CHARLIE is entry 2 but starts on block 3, and DELTA is entry 3 on block 4.
    // The tests pass entry numbers to ClickItem and LiveRecord, while the messages name blocks.
    return CardBuilder()
        .Chain({0}, Titled(1, "ALPHA"))
        .Chain({1, 2}, Titled(2, "BRAVO", 0xA1))
        .Chain({3, 4, 5}, Titled(3, "CHARLIE", 0xA1))
        .Chain({4}, Titled(4, "DELTA"))
        .File(format);
}

// LiveRecord also returns saves the console deleted, and a null pointer past the last one ends the
// loop. Only the state of the first block is collected, one value per save in list order; the
// further blocks of a save are in m_more. A freshly opened four-save card gives 0x51, 0xA1, 0xA1,
// 0x51.
std::vector<std::uint8_t> FirstStates(const CMemCard& card) {
    std::vector<std::uint8_t> states;
    for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
        states.push_back(rec->m_frame[cardlayout::kStateOffset]);
    }
    return states;
}

// Runs a dialog against a scripted host: a test queues the menus, prompts and answers it expects,
// then sends the message that sets them off. The destructor checks that nothing queued is left
// over, so a prompt that never came fails a test even without a call to VerifyScriptDone of its
// own.
class RestoreSave : public testing::Test {
protected:
    RestoreSave() { host.Start(dlg); }
    ~RestoreSave() override { host.VerifyScriptDone(); }

    // The notification code goes first and the control's id second, the same order as in the
    // WM_NOTIFY calls. Whatever the click will ask must be queued before this call.
    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    // The four saves in MemCard1, opened from a file; MemCard1 current.
    CMemCard& OpenFour() {
        // The path stays in the fixture so that a test can save over this file or load it again to
        // compare the card with what is on disk.
        path = dir.File("card.mcd");
        WriteBytes(path, FourSaves(kFormatMCD));
        return OpenInCurrentSlot(dlg, path, kFormatMCD);
    }

    // A card of the format in MemCard2, holding ECHO; MemCard1 current again.
    CMemCard& OpenTarget(CardFormat format) {
        // OpenInCurrentSlot loads into whichever slot is current, so MemCard2 has to be chosen
        // first. Going back to MemCard1 afterwards makes it the source of the next Copy, Move or
        // Convert.
        Click(IDC_MEMCARD2);
        const std::string target = dir.File("target." + FormatName(format));
        WriteBytes(target, format == kFormatMLB
                               ? MlbFile({Titled(5, "ECHO")})
                               : CardBuilder().Chain({0}, Titled(5, "ECHO")).File(format));
        CMemCard& card = OpenInCurrentSlot(dlg, target, format);
        Click(IDC_MEMCARD1);
        return card;
    }

    // A right click on entry nItem of MemCard1's list, Restore greyed or not, and a choice;
    // the box that the choice brings, if one is named, says that.
    void PopupOn(int nItem, bool bGrayed, int nChoice, const std::string& box = "") {
        // The order matters: the entry is clicked first, because the menu acts on it, then the
        // menu and the box are queued in the order they appear, and only then does the right click
        // start it all. A choice of 0 closes the menu without picking a command.
        host.ListView(IDC_LIST1).ClickItem(nItem);
        host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0)
            .WithItemGrayed(ID_POPUP_RESTORE, bGrayed)
            .Choose(nChoice);
        if (!box.empty()) {
            host.ExpectAfxMessageBox(box).WithType(MB_OK);
        }
        dlg.SendMessage(WM_NOTIFY, NM_RCLICK, IDC_LIST1);
    }

    // Both slots empty again, MemCard1 current, without the prompts of a close.
    void Reset() {
        // MemCard2 goes first so that the loop ends with MemCard1 current, which OpenFour relies
        // on in the next round. DiscardCurrentCard works on the current slot, hence the click
        // before it.
        for (const int nSlot : {1, 0}) {
            Click(nSlot == 0 ? IDC_MEMCARD1 : IDC_MEMCARD2);
            dlg.DiscardCurrentCard();
            host.ListView(nSlot == 0 ? IDC_LIST1 : IDC_LIST2).DeleteAllItems();
        }
    }

    CQuillboxDlg dlg;
    ScriptedHost host;
    TempDir dir;
    std::string path;
};

TEST_F(RestoreSave, TheSavesTheConsoleDeletedAreListedGreyedWithANote) {
    OpenFour();
    const auto& items = host.ListView(IDC_LIST1).Items();
    // An assertion rather than an expectation, since the lines below index four entries and would
    // read past the end of a shorter list.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (FakeListView::Item{"ALPHA", 0, "ALPHA", false, ""}));
    EXPECT_EQ(items[1], (FakeListView::Item{"BRAVO", 1, "BRAVO", true, kNote}));
    EXPECT_EQ(items[2], (FakeListView::Item{"CHARLIE", 2, "CHARLIE", true, kNote}));
    EXPECT_EQ(items[3], (FakeListView::Item{"DELTA", 3, "DELTA", false, ""}));
}

TEST_F(RestoreSave, RestoreInThePopupBringsTheSaveBackAndTheCardIsWrittenWithIt) {
    CMemCard& card = OpenFour();
    PopupOn(0, true, 0); // a save in use: Restore is there but greyed
    PopupOn(1, false, ID_POPUP_RESTORE);

    // Only CHARLIE, entry 2, is still greyed.
    EXPECT_THAT(host.ListView(IDC_LIST1).GreyedItems(), ElementsAre(2));
    EXPECT_EQ(host.ListView(IDC_LIST1).Items()[1].note, "");
    EXPECT_EQ(card.m_bModified, 1);
    EXPECT_THAT(FirstStates(card), ElementsAre(0x51, 0x51, 0xA1, 0x51));

    // Closing with a modified card asks whether to save it, then where. Answering with the
    // original path overwrites the file, so the checks below read the restored save from disk and
    // not from memory.
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().WithFileName(path).AnswerPath(path);
    Click(IDC_CLOSE);
    const auto back = LoadCard(path, kFormatMCD);
    EXPECT_THAT(FirstStates(*back), ElementsAre(0x51, 0x51, 0xA1, 0x51));
    EXPECT_EQ(back->LiveRecord(1)->BlockCount(), 2);
    // BRAVO spans two blocks, and the second must come back as well. A restore that changed only
    // the first block would pass the state checks above and fail here.
    EXPECT_EQ(back->LiveRecord(1)->m_more[0].frame[cardlayout::kStateOffset], 0x53);
}

TEST_F(RestoreSave, ASaveWhoseBlockWasTakenIsRefusedNamingTheSaveThatTookIt) {
    CMemCard& card = OpenFour();
    // Restore is not greyed for CHARLIE although it cannot succeed: the clash with DELTA is
    // reported only once the command is chosen. The refusal must leave the card untouched, so it
    // is not marked as modified either.
    PopupOn(2, false, ID_POPUP_RESTORE, kTaken);

    EXPECT_THAT(host.ListView(IDC_LIST1).GreyedItems(), ElementsAre(1, 2));
    EXPECT_EQ(card.m_bModified, 0);
    EXPECT_THAT(FirstStates(card), ElementsAre(0x51, 0xA1, 0xA1, 0x51));
}

TEST_F(RestoreSave, CopyOrMoveOntoAMemoryLibraryCardAsksToRestoreTheSaveFirst) {
    // Each row is one transfer from MemCard1 to a library card that already holds ECHO. The source
    // field lists the first-block states left on MemCard1: moving BRAVO after restoring it leaves
    // three, 0x51, 0xA1, 0x51, while copying it leaves four with BRAVO now 0x51.
    struct Case {
        const char* name;
        int nButton;
        int nItem;
        std::optional<int> answer; // none: no question
        std::optional<std::string> refusal;
        std::vector<std::string> target; // the target's list afterwards
        std::vector<std::uint8_t> source;
    };
    const std::vector<std::string> none = {"ECHO"};
    const Case cases[] = {
        {"copy, restored first",
         IDC_COPY,
         1,
         IDYES,
         std::nullopt,
         {"ECHO", "BRAVO"},
         {0x51, 0x51, 0xA1, 0x51}},
        {"move, restored first",
         IDC_MOVE,
         1,
         IDYES,
         std::nullopt,
         {"ECHO", "BRAVO"},
         {0x51, 0xA1, 0x51}},
        {"copy, left out", IDC_COPY, 1, IDNO, std::nullopt, none, {0x51, 0xA1, 0xA1, 0x51}},
        {"move, left out", IDC_MOVE, 1, IDNO, std::nullopt, none, {0x51, 0xA1, 0xA1, 0x51}},
        {"copy, cannot be restored", IDC_COPY, 2, IDYES, kTaken, none, {0x51, 0xA1, 0xA1, 0x51}},
        {"a save in use",
         IDC_COPY,
         0,
         std::nullopt,
         std::nullopt,
         {"ECHO", "ALPHA"},
         {0x51, 0xA1, 0xA1, 0x51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemCard& card = OpenFour();
        CMemCard& target = OpenTarget(kFormatMLB);
        host.ListView(IDC_LIST1).ClickItem(c.nItem);
        const std::string title = card.LiveRecord(c.nItem)->TitleText();
        if (c.answer) {
            host.ExpectAfxMessageBox(
                    "\"" + title +
                    "\" was deleted on the console, and a Memory Library file keeps only saves "
                    "in use.\n\nRestore it on this card first, then " +
                    (c.nButton == IDC_MOVE ? "move" : "copy") + " it?")
                .WithType(kAsk)
                .Answer(*c.answer);
        }
        // The refusal follows a Yes: the restore is tried first, and when it fails neither card
        // changes.
        if (c.refusal) {
            host.ExpectAfxMessageBox(*c.refusal).WithType(MB_OK);
        }
        Click(c.nButton);
        // Checked inside the loop so that a leftover prompt is reported under the name of its row,
        // and before the next row queues its own.
        host.VerifyScriptDone();

        EXPECT_EQ(host.ListView(IDC_LIST2).ItemTexts(), c.target);
        EXPECT_EQ(LiveTitles(target), c.target);
        // Holds for every row: the last save is either the one that arrived, which must be in use,
        // or ECHO.
        EXPECT_EQ(FirstStates(target).back(), 0x51);
        EXPECT_EQ(FirstStates(card), c.source);
        // The file still has the states from before the transfer, so the card must count as
        // modified exactly when its states differ from them. Copying ALPHA changes nothing on the
        // source; restoring BRAVO does, even if it is only copied.
        EXPECT_EQ(card.m_bModified != 0, c.source != FirstStates(*LoadCard(path, kFormatMCD)));
        EXPECT_THAT(host.ListView(IDC_LIST2).GreyedItems(), IsEmpty());
        Reset();
    }
}

TEST_F(RestoreSave, ASaveTheConsoleDeletedGoesOntoACardImageAsItIsAndGreyed) {
    OpenFour();
    // This format can hold a deleted save, so no question is queued and BRAVO arrives with its
    // deleted state.
    CMemCard& target = OpenTarget(kFormatGME);
    host.ListView(IDC_LIST1).ClickItem(1);
    Click(IDC_COPY);
    EXPECT_THAT(LiveTitles(target), ElementsAre("ECHO", "BRAVO"));
    EXPECT_TRUE(target.LiveRecord(1)->IsConsoleDeleted());
    EXPECT_THAT(host.ListView(IDC_LIST2).GreyedItems(), ElementsAre(1));
    EXPECT_EQ(host.ListView(IDC_LIST2).Items()[1].note, kNote);
}

TEST_F(RestoreSave, ConvertIntoAMemoryLibraryFileAsksToRestoreTheDeletedSavesOrLeaveThemOut) {
    const std::string kQuestion =
        "2 saves on this card were deleted on the console, and a Memory Library file keeps only "
        "saves in use.\n\nYes: restore them on this card first, then convert.\nNo: convert "
        "without them.\nCancel: do not convert.";
    struct Case {
        const char* name;
        int nAnswer;
        std::optional<int> leftOutAnswer; // the question about CHARLIE, which cannot come back
        std::optional<std::vector<std::string>> written; // none: no file
        std::vector<int> greyed;
    };
    // BRAVO and CHARLIE are the two deleted saves. After Yes, BRAVO is restored and stays so even
    // if the second question is cancelled, leaving only entry 2 greyed. After No, nothing is
    // restored, so the question about CHARLIE never comes up.
    const Case cases[] = {
        {"restored, CHARLIE left out",
         IDYES,
         IDOK,
         std::vector<std::string>{"ALPHA", "BRAVO", "DELTA"},
         {2}},
        {"restored, then cancelled", IDYES, IDCANCEL, std::nullopt, {2}},
        {"left out", IDNO, std::nullopt, std::vector<std::string>{"ALPHA", "DELTA"}, {1, 2}},
        {"cancelled", IDCANCEL, std::nullopt, std::nullopt, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFour();
        const std::string target = dir.File("out.mlb");
        host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMLB));
        // The target is chosen before the question about deleted saves, so a cancel must still
        // leave no file at that path.
        host.ExpectSaveDialog().AnswerPath(target);
        host.ExpectAfxMessageBox(kQuestion).WithType(kAskThree).Answer(c.nAnswer);
        if (c.leftOutAnswer) {
            host.ExpectAfxMessageBox(kTaken + "\n\nConvert without it?")
                .WithType(MB_OKCANCEL | MB_ICONQUESTION)
                .Answer(*c.leftOutAnswer);
        }
        Click(IDC_CONVERT);
        host.VerifyScriptDone();

        EXPECT_EQ(host.ListView(IDC_LIST1).GreyedItems(), c.greyed);
        if (c.written) {
            EXPECT_EQ(LiveTitles(*LoadCard(target, kFormatMLB)), *c.written);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        // Without this, a file written by one row would make a later row that expects none fail.
        fs::remove(target);
        Reset();
    }
}

// Every message that names a save names it as its entry reads, kanji and all, never by the
// bytes of the ASCII title that Copy compares.
TEST_F(RestoreSave, TheMessagesNameASaveByTheTitleItsEntryShows) {
    path = dir.File("kanji.mcd");
    // Save 1 is deleted over blocks 0 to 2 and save 2 has since taken block 1. The titles are set
    // afterwards as raw Shift JIS bytes, by block position.
    WriteBytes(path, CardBuilder()
                         .Chain({0, 1, 2}, Titled(1, "", 0xA1))
                         .Title(0, kTekkenSjis)
                         .Chain({1}, Titled(2, ""))
                         .Title(1, kTekken2Sjis)
                         .File(kFormatMCD));
    const std::string taken = "\"" + kTekkenText +
                              "\" cannot be restored: block 1 is now used by \"" + kTekken2Text +
                              "\".";

    // The same card serves Restore, Copy and Convert in turn. Each attempt is refused, so the save
    // stays deleted and the next one meets the same clash on block 1.
    OpenInCurrentSlot(dlg, path, kFormatMCD);
    PopupOn(0, false, ID_POPUP_RESTORE, taken);
    host.VerifyScriptDone();

    OpenTarget(kFormatMLB);
    host.ListView(IDC_LIST1).ClickItem(0);
    host.ExpectAfxMessageBox("\"" + kTekkenText +
                             "\" was deleted on the console, and a Memory Library file keeps "
                             "only saves in use.\n\nRestore it on this card first, then copy it?")
        .WithType(kAsk)
        .Answer(IDYES);
    host.ExpectAfxMessageBox(taken).WithType(MB_OK);
    Click(IDC_COPY);
    host.VerifyScriptDone();

    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMLB));
    host.ExpectSaveDialog().AnswerPath(dir.File("out.mlb"));
    // With one deleted save the question is worded in the singular, "1 save" and "was", unlike the
    // two-save wording tested above.
    host.ExpectAfxMessageBox(testing::StartsWith("1 save on this card was deleted")).Answer(IDYES);
    host.ExpectAfxMessageBox(taken + "\n\nConvert without it?").Answer(IDCANCEL);
    Click(IDC_CONVERT);
}

} // namespace
