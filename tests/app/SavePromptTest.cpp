/*
 * Closes card slots and checks what becomes of a modified card: whether the user is asked to save
 * it, which file is written, and whether the slot is emptied or left as it was. The fixture works
 * on real files in a temporary folder. Prompts and their answers are queued on the scripted host
 * before CloseCurrentCard, because they are answered while that call runs. Afterwards the tests
 * read files back through a fresh card and look at the slot's pointers, texts and list. The
 * opening helper leaves the file's path and first bytes in the fixture for those later checks.
 */
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "platform/CFileException.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using testing::ElementsAre;
using testsupport::CardBuilder;
using testsupport::CardWithSaves;
using testsupport::LiveTitles;
using testsupport::PutInCurrentSlot;
using testsupport::ReadBytes;
using testsupport::ScriptedHost;
using testsupport::WriteBytes;

// Slots are numbered from 0 but the question counts from 1st: slot 0 is asked about with kAsk1,
// slot 1 with kAsk2.
const std::string kAsk1 = "Do you want to save 1st Card?";
const std::string kAsk2 = "Do you want to save 2nd Card?";

class SavePrompt : public testing::Test {
protected:
    SavePrompt() { host.Start(dlg); }

    // A card file of three saves on disk, opened into the current slot and changed.
    CMemCard& OpenModified(const std::string& name = "card.mcd", CardFormat format = kFormatMCD) {
        // Kept in the fixture because ExpectSlotUntouched compares the shown file name with it. A
        // second call replaces both path and original.
        path = dir.File(name);
        WriteBytes(path, CardBuilder()
                             .Save(0, {.saveId = "S0", .title = "ALPHA"})
                             .Save(1, {.saveId = "S1", .title = "BRAVO"})
                             .Save(2, {.saveId = "S2", .title = "CHARLIE"})
                             .File(format));
        // Read before the card is changed in memory, so equal bytes later mean that closing did
        // not alter the file.
        original = ReadBytes(path);
        CMemCard& card = testsupport::OpenInCurrentSlot(dlg, path, format);
        // The card and its list are changed separately, so index 1 has to go from both; ALPHA and
        // CHARLIE remain.
        card.DeleteRecord(1);
        host.ListView(IDC_LIST1).DeleteItem(1);
        // Set by hand, so the save question is due whatever DeleteRecord does to the flag.
        card.m_bModified = 1;
        return card;
    }

    // Reads the file into a card of its own, apart from the dialog. The caller gives the format,
    // so a Bleem image named renamed.gme can still be read as one.
    static std::vector<std::string> TitlesIn(const std::string& file, CardFormat format) {
        CMemCard card;
        card.m_strFileName = file;
        card.m_nFormat = format;
        card.LoadFile();
        return LiveTitles(card);
    }

    // Compares addresses, so the very same card object must still be in the first slot; a copy
    // read again from disk would not pass. It holds only for a card from OpenModified, whose path
    // and titles it expects.
    void ExpectSlotUntouched(const CMemCard* pCard) {
        EXPECT_EQ(dlg.m_pCard1.get(), pCard);
        EXPECT_EQ(dlg.m_pCurCard, pCard);
        EXPECT_EQ(pCard->m_bModified, 1);
        EXPECT_EQ(host.Text(IDC_FILENAME), path);
        // The count of three saves from the opening. OpenModified deletes on the card and in the
        // list directly, and a close that is called off must not touch this text.
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");
        EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "CHARLIE"));
        EXPECT_TRUE(dlg.m_imgList1);
    }

    // Holds for the first slot while it is the current one.
    void ExpectSlotEmpty() {
        EXPECT_EQ(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCurCard, nullptr);
        EXPECT_EQ(host.Text(IDC_FILENAME), "");
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "");
        EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 0);
        EXPECT_FALSE(dlg.m_imgList1);
        // Closing removes the card but not the choice of slot: the current list and image list
        // still lead to the first slot, ready for the next card.
        EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
        EXPECT_EQ(dlg.m_pCurImgList, &dlg.m_imgList1);
    }

    // Members are destroyed from the last to the first: the dialog goes while its host still
    // exists, and the folder goes last.
    testsupport::TempDir dir;
    std::string path;
    testsupport::Bytes original;
    ScriptedHost host;
    CQuillboxDlg dlg;
};

// No prompt is scripted here, so a question would be reported by the host as unexpected.
TEST_F(SavePrompt, AnUnmodifiedCardClosesWithoutAQuestion) {
    PutInCurrentSlot(dlg, CardWithSaves({"ALPHA", "BRAVO"}, kFormatMCD, "/cards/a.mcd"));
    const HIMAGELIST shown = host.ListView(IDC_LIST1).GetImageList(LVSIL_SMALL);
    ASSERT_NE(shown, nullptr);

    dlg.CloseCurrentCard();
    ExpectSlotEmpty();
    // The list view goes on holding the image list it was handed; the slot lets go of it.
    EXPECT_EQ(host.ListView(IDC_LIST1).GetImageList(LVSIL_SMALL), shown);
}

// The weak pointer watches the image list without keeping it alive. After the close the list view
// is its last owner, so handing that view the next card's image list releases the first one.
TEST_F(SavePrompt, AnImageListReplacedInItsListViewIsReleased) {
    PutInCurrentSlot(dlg, CardWithSaves({"ALPHA"}));
    std::weak_ptr<ImageListData> first = host.ListView(IDC_LIST1).GetImageList(LVSIL_SMALL);
    dlg.CloseCurrentCard();
    EXPECT_FALSE(first.expired());

    PutInCurrentSlot(dlg, CardWithSaves({"BRAVO"}));
    EXPECT_TRUE(first.expired());
}

// The chosen name ends in .gme while the card's format is MCD. The size and the titles read back
// show that the format decides the layout, not the extension.
TEST_F(SavePrompt, OkWritesTheCardInItsOwnFormatWhateverTheNameThenCloses) {
    OpenModified("card.mcd", kFormatMCD);
    const std::string target = dir.File("renamed.gme");
    // Steps are awaited in the order they are queued: the question first, then the dialog its OK
    // leads to.
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog()
        .WithFileName(path)
        .WithDefExt("")
        .WithFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)
        .AnswerPath(target);

    dlg.CloseCurrentCard();
    host.VerifyScriptDone();
    EXPECT_EQ(ReadBytes(target).size(), 131072u); // Bleem layout, no DexDrive header
    EXPECT_THAT(TitlesIn(target, kFormatMCD), ElementsAre("ALPHA", "CHARLIE"));
    // The save went to another name, so the file the card came from still has BRAVO in it.
    EXPECT_EQ(ReadBytes(path), original);
    ExpectSlotEmpty();
}

// Cancel here means "do not save", not "do not close": the changes are dropped and the slot is
// emptied. Cancel in the save dialog, by contrast, keeps the card.
TEST_F(SavePrompt, CancelInTheQuestionClosesWithoutWriting) {
    OpenModified();
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDCANCEL);
    dlg.CloseCurrentCard();
    EXPECT_EQ(ReadBytes(path), original);
    // The folder must hold the card file alone, so a stray file left beside it would show up too.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"card.mcd"});
    ExpectSlotEmpty();
}

// Both ways of giving no name call off the close. The modified flag survives the first attempt,
// which is why the second asks the same question again.
TEST_F(SavePrompt, ACancelledSaveDialogOrAnEmptyPathKeepsTheCardAndAsksAgainNextTime) {
    const CMemCard& card = OpenModified();
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().Cancel();
    dlg.CloseCurrentCard();
    host.VerifyScriptDone();
    ExpectSlotUntouched(&card);

    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath("");
    dlg.CloseCurrentCard();
    host.VerifyScriptDone();
    ExpectSlotUntouched(&card);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"card.mcd"});
}

// Answering Cancel lets each round end with its card closed and no file written.
TEST_F(SavePrompt, TheQuestionNamesTheSlot) {
    for (const int nSlot : {0, 1}) {
        dlg.SwitchSlot(nSlot);
        PutInCurrentSlot(dlg, CardWithSaves({"ALPHA"})).m_bModified = 1;
        host.ExpectMessageBox(nSlot == 0 ? kAsk1 : kAsk2, "Save File", MB_OKCANCEL)
            .Answer(IDCANCEL);
        dlg.CloseCurrentCard();
        host.VerifyScriptDone();
    }
}

struct FilterCase {
    CardFormat format;
    const char* fileName;
    const char* filter;
    // GoogleTest finds this by argument-dependent lookup and uses it to describe a failing
    // parameter instead of dumping the struct's bytes.
    friend void PrintTo(const FilterCase& c, std::ostream* os) {
        *os << "format " << c.format << " \"" << c.fileName << "\"";
    }
};

class SaveFilter : public SavePrompt, public testing::WithParamInterface<FilterCase> {};

// The card exists only in memory and the dialog is cancelled, so the paths in the cases need not
// exist.
TEST_P(SaveFilter, OffersTheCardsOwnFormatFirstThenAllFiles) {
    const FilterCase& c = GetParam();
    auto card = std::make_unique<CMemCard>();
    card->m_nFormat = c.format;
    card->m_strFileName = c.fileName;
    card->m_bModified = 1;
    PutInCurrentSlot(dlg, std::move(card));
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().WithFileName(c.fileName).WithFilter(c.filter).Cancel();
    // No VerifyScriptDone is needed: the host reports steps left over when it is destroyed.
    dlg.CloseCurrentCard();
}

// A filter is a run of label and pattern pairs, each part closed by a bar. The first case thus
// offers two entries, "*.MCD" and then "*.*".
INSTANTIATE_TEST_SUITE_P(
    Formats, SaveFilter,
    testing::Values(
        // A blank card, left by a cancelled Open, has no name and the Bleem format.
        FilterCase{kFormatMCD, "", "Bleem Memory File (*.MCD) |*.MCD|All Files (*.*) |*.*|"},
        FilterCase{kFormatMCD, "/cards/a.mcd",
                   "Bleem Memory File (*.MCD) |*.MCD|All Files (*.*) |*.*|"},
        FilterCase{kFormatMEM, "/cards/a.mem",
                   "Virtual Game Station Memory (*.mem) |*.mem|All Files (*.*) |*.*|"},
        FilterCase{kFormatMLB, "/cards/a.mlb",
                   "Memory Library File (*.MLB) |*.MLB|All Files (*.*) |*.*|"},
        FilterCase{kFormatMC, "/cards/a.mc",
                   "Memory Card Image File (*.mc) | *.mc|All Files (*.*) |*.*|"},
        FilterCase{kFormatGME, "/cards/a.gme",
                   "DexDrive Mem Image File (*.gme) | *.gme|All Files (*.*) |*.*|"},
        FilterCase{kFormatDDF, "/cards/a.ddf",
                   "DataDeck Mem Image File (*.ddf) | *.ddf|All Files (*.*) |*.*|"}));

TEST_F(SavePrompt, AFailedWriteLeavesTheCardInItsSlotStillModified) {
    const CMemCard& card = OpenModified();
    // The parent folder does not exist, so the file cannot be created there.
    const std::string target = (dir.Path() / "no such folder" / "card.mcd").string();
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(target);
    // Caught by hand rather than with EXPECT_THROW, because the exception's path is checked too:
    // it must name the chosen target, not the card's earlier file.
    try {
        dlg.CloseCurrentCard();
        ADD_FAILURE() << "the write did not fail";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.Path(), target);
    }
    ExpectSlotUntouched(&card);
}

TEST_F(SavePrompt, ACardTooBigForItsImageIsNotWrittenAndStays) {
    // A card has 16 blocks and the first holds the directory, which leaves 15 for saves. Sixteen
    // saves of at least one block each cannot fit.
    std::vector<std::string> titles(16, "SAVE");
    CMemCard& card = PutInCurrentSlot(dlg, CardWithSaves(titles, kFormatMCD, "/cards/big.mcd"));
    card.m_bModified = 1;
    const std::string target = dir.File("big.mcd");
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(target);
    EXPECT_THROW(dlg.CloseCurrentCard(), CCardCapacityError);
    // ExpectSlotUntouched does not apply here, as it looks for the titles from OpenModified.
    EXPECT_EQ(dlg.m_pCard1.get(), &card);
    EXPECT_EQ(card.m_bModified, 1);
    EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 16);
    // Not even an empty file may be left at the target when the card does not fit.
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A name chosen without any "." gets the writer's extension, so the file written is not the
// one the Save File dialog asked about.
struct ExtendedCase {
    // Becomes the end of the test's name, so it may hold only characters that GoogleTest accepts
    // there.
    const char* name;
    CardFormat format;
    const char* chosen;          // the name given in the dialog
    const char* existing;        // a file already in the folder
    const char* written;         // the file the writer puts the card into
    std::optional<int> question; // the answer to the replace question, when it comes
    // When false, the file must still hold the blank card that was there before.
    bool bWritten;
    friend void PrintTo(const ExtendedCase& c, std::ostream* os) { *os << c.name; }
};

class ExtendedName : public SavePrompt, public testing::WithParamInterface<ExtendedCase> {};

TEST_P(ExtendedName, AsksBeforeReplacingAFileTheDialogNeverAskedAbout) {
    const ExtendedCase& c = GetParam();
    // The dot is looked for in the whole path, folders included. With a dot in the folder's name,
    // "target" would not count as a name without one.
    if (!PathHasNoDot(dir.Path().string())) {
        GTEST_SKIP() << "the temporary folder's path has a dot in it";
    }
    const std::string chosen = dir.File(c.chosen);
    const std::string existing = dir.File(c.existing);
    const std::string written = dir.File(c.written);
    // A card without saves, so the titles read back tell which card the file holds: none for the
    // old one, ALPHA for the new.
    WriteBytes(existing, CardBuilder().File(c.format));
    PutInCurrentSlot(dlg, CardWithSaves({"ALPHA"}, c.format)).m_bModified = 1;

    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(chosen);
    // The question names the extended file: the dialog returned "target", but the box asks about
    // "target.MCD".
    if (c.question) {
        host.ExpectMessageBox(written + " already exists.\nDo you want to replace it?", "Save File",
                              MB_YESNO | MB_ICONEXCLAMATION)
            .Answer(*c.question);
    }
    dlg.CloseCurrentCard();

    if (c.bWritten) {
        EXPECT_THAT(TitlesIn(written, c.format), ElementsAre("ALPHA"));
        EXPECT_EQ(dlg.m_pCard1, nullptr);
    } else {
        // ElementsAre with no arguments matches only an empty list, so this is the blank card from
        // before.
        EXPECT_THAT(TitlesIn(written, c.format), ElementsAre());
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 1);
        EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 1);
    }
}

// In NoKeepsTheCard, "target" becomes "target.MCD", which exists, so the question comes and IDNO
// leaves it alone. OtherCaseIsAnotherFile needs a file system that tells "target.mcd" from
// "target.MCD".
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedName,
    testing::Values(ExtendedCase{"NoKeepsTheCard", kFormatMCD, "target", "target.MCD", "target.MCD",
                                 IDNO, false},
                    ExtendedCase{"YesWrites", kFormatMCD, "target", "target.MCD", "target.MCD",
                                 IDYES, true},
                    ExtendedCase{"LowerCaseMemExtension", kFormatMEM, "target", "target.mem",
                                 "target.mem", IDNO, false},
                    // Names differ in letter case: the extended name is a new file, nothing to ask.
                    ExtendedCase{"OtherCaseIsAnotherFile", kFormatMCD, "target", "target.mcd",
                                 "target.MCD", std::nullopt, true},
                    // The dialog itself asked about a name with an extension.
                    ExtendedCase{"NameWithAnExtension", kFormatMCD, "target.MCD", "target.MCD",
                                 "target.MCD", std::nullopt, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

// An emulator beside us writes the card file when a game saves. Our older copy of the card
// written over it afterwards would lose that save, so the user is asked first, and may write
// it all the same, choose another name, or keep the card open.
TEST_F(SavePrompt, AFileAnotherProgramChangedIsWrittenIntoOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* what;
        bool bChanged;
        std::optional<int> answer; // to the question, when it comes
    };
    const Case cases[] = {
        {"unchanged: no question", false, std::nullopt},
        {"changed, Cancel", true, IDCANCEL},
        {"changed, No", true, IDNO},
        {"changed, Yes", true, IDYES},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round has a file of its own, card0.mcd to card3.mcd. The reference is used only
        // after Cancel, when the slot still owns the card.
        const CMemCard& card = OpenModified("card" + std::to_string(n++) + ".mcd");
        // The card's own bytes plus a save in a place its three saves, at 0 to 2, do not use.
        testsupport::Bytes theirs = original;
        testsupport::PutSave(theirs, kFormatMCD, 5, {.saveId = "NEW", .title = "DELTA"});
        // Written between the opening and the close, so the card in the slot is now older than its
        // file.
        if (c.bChanged) {
            WriteBytes(path, theirs);
        }
        const std::string other = path + ".other.mcd";
        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
        host.ExpectSaveDialog().WithFileName(path).AnswerPath(path);
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter does not overwrite the
        // other program's save.
        if (c.answer) {
            host.ExpectMessageBox(path + " has been changed by another program since this card was "
                                         "read from it.\n"
                                         "Saving this card into it would lose those changes.\n\n"
                                         "Yes: save into it all the same\n"
                                         "No: save under another name\n"
                                         "Cancel: keep the card open",
                                  "Save File", MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
                .Answer(*c.answer);
        }
        // No leads to a second save dialog, which again starts from the card's own path. An empty
        // answer compares unequal to IDNO and IDCANCEL, so the unchanged case takes the last
        // branch below, together with Yes.
        if (c.answer == IDNO) {
            host.ExpectSaveDialog().WithFileName(path).AnswerPath(other);
        }
        dlg.CloseCurrentCard();
        host.VerifyScriptDone();

        if (c.answer == IDCANCEL) {
            ExpectSlotUntouched(&card);
            EXPECT_EQ(ReadBytes(path), theirs);
            ASSERT_NE(dlg.m_pCard1, nullptr);
            // With the flag cleared the card closes without a question, which leaves the slot
            // empty for the next round.
            dlg.m_pCard1->m_bModified = 0;
            dlg.CloseCurrentCard();
        } else if (c.answer == IDNO) {
            ExpectSlotEmpty();
            EXPECT_EQ(ReadBytes(path), theirs);
            EXPECT_THAT(TitlesIn(other, kFormatMCD), ElementsAre("ALPHA", "CHARLIE"));
        } else {
            ExpectSlotEmpty();
            // After Yes, DELTA is gone: the card replaces the file's contents and is not merged
            // with them.
            EXPECT_THAT(TitlesIn(path, kFormatMCD), ElementsAre("ALPHA", "CHARLIE"));
        }
    }
}

// A file manager opens a card by a relative name, and an emulator saves by renaming a new file
// over the card's. The window still knows the file it read, and asks before writing over the
// emulator's, whether the save dialog gives the name back as an absolute path or through a
// link, and whatever the current folder is by then.
TEST_F(SavePrompt, ACardOpenedByARelativeNameAndReplacedByARenameIsAskedAbout) {
    struct Case {
        const char* what;
        bool bChdirAfter; // the current folder changes after the open
        bool bLink;       // saved through a symbolic link to the card's name
    };
    const Case cases[] = {
        {"its own name", false, false},
        {"another current folder", true, false},
        {"a link to its name", false, true},
    };
    // Changes the current folder for a scope. The folder belongs to the whole process, so it has
    // to be put back even when a fatal assertion leaves the test early. Copying is ruled out
    // because each copy would restore it again.
    struct CurrentDir {
        explicit CurrentDir(const std::filesystem::path& to)
            : previous(std::filesystem::current_path()) {
            std::filesystem::current_path(to);
        }
        CurrentDir(const CurrentDir&) = delete;
        CurrentDir& operator=(const CurrentDir&) = delete;
        ~CurrentDir() { std::filesystem::current_path(previous); }
        std::filesystem::path previous;
    };
    // Declared outside the loop, so the current folder is moved back out of it before it is
    // destroyed.
    testsupport::TempDir elsewhere;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "rel" + std::to_string(n++) + ".mcd";
        path = dir.File(name);
        WriteBytes(path, CardBuilder()
                             .Save(0, {.saveId = "S0", .title = "ALPHA"})
                             .Save(1, {.saveId = "S1", .title = "BRAVO"})
                             .File(kFormatMCD));
        original = ReadBytes(path);
        {
            // The bare name leads to the card only inside this block. By the time of the close the
            // current folder is another one, so resolving the name again would not find the file.
            CurrentDir in(dir.Path());
            dlg.OpenFileInCurrentSlot(name);
        }
        ASSERT_NE(dlg.m_pCurCard, nullptr);
        EXPECT_EQ(host.Text(IDC_FILENAME), path);
        dlg.m_pCurCard->DeleteRecord(1);
        host.ListView(IDC_LIST1).DeleteItem(1);
        dlg.m_pCurCard->m_bModified = 1;

        // Of the card's length and time, by a rename.
        testsupport::Bytes theirs = original;
        testsupport::PutSave(theirs, kFormatMCD, 5, {.saveId = "NEW", .title = "DELTA"});
        // Equal lengths are a precondition: the change must not be visible from the size.
        ASSERT_EQ(theirs.size(), original.size());
        const std::string fresh = path + ".new";
        WriteBytes(fresh, theirs);
        // With the time copied as well, comparing length and time finds no difference, although
        // the file and its contents are new.
        std::filesystem::last_write_time(fresh, std::filesystem::last_write_time(path));
        std::filesystem::rename(fresh, path);

        // Stays empty unless the case changes folders; otherwise it restores the folder at the end
        // of the round.
        std::optional<CurrentDir> away;
        if (c.bChdirAfter) {
            away.emplace(elsewhere.Path());
        }
        std::string target = path;
        if (c.bLink) {
            target = dir.File("link-" + name);
            // The link holds the bare name, which is resolved against the link's own folder, so it
            // leads to path from wherever it is used.
            std::filesystem::create_symlink(name, target);
        }
        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
        host.ExpectSaveDialog().WithFileName(path).AnswerPath(target);
        // The question shows the name chosen in the dialog, which is the link's in the last case.
        host.ExpectMessageBox(target + " has been changed by another program since this card was "
                                       "read from it.\n"
                                       "Saving this card into it would lose those changes.\n\n"
                                       "Yes: save into it all the same\n"
                                       "No: save under another name\n"
                                       "Cancel: keep the card open",
                              "Save File", MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            .Answer(IDCANCEL);
        dlg.CloseCurrentCard();
        host.VerifyScriptDone();
        EXPECT_EQ(ReadBytes(path), theirs);
        // Not fatal, so the remaining cases still run; the test below guards the access instead.
        EXPECT_NE(dlg.m_pCard1, nullptr) << "closed unasked";
        if (dlg.m_pCard1 != nullptr) {
            dlg.m_pCard1->m_bModified = 0;
            dlg.CloseCurrentCard();
        }
    }
}

} // namespace
