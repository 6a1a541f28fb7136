/*
 * Checks how the main dialog fills, replaces and empties a card slot from files on disk. A test
 * writes card files into a temporary folder, queues on the scripted host the dialogs and message
 * boxes it expects in order, and then sends a button command that consumes them. Afterwards it
 * compares the slot's card, the list, the two text fields and the bytes on disk. The outcomes to
 * tell apart are an empty slot (null card, blank fields), a blank card without records, and a
 * loaded card.
 */
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "platform/FileFault.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Open, Close and New, driven as a user drives them: a click, then the prompts answered.
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace testsupport;
namespace fs = std::filesystem;

// Pairs of label and pattern separated by bars, as the Windows file dialog takes them. OpenFile
// expects this text on every Open it scripts.
const std::string kOpenFilter =
    "All Support Files|*.mcd;*.mem;*.mc;*.gme;*.mlb|Bleem Memory File (*.MCD) |*.MCD|"
    "Virtual Game Station Memory (*.mem) |*.mem|Memory Library File (*.MLB) |*.MLB|"
    "Memory Card Image File (*.mc) | *.mc|DexDrive Mem Image File (*.gme) | *.gme|"
    "DataDeck Mem Image File (*.ddf) | *.ddf|";
// Expected of the Open dialog and of New's save dialog alike.
constexpr UINT kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
const std::string kAsk1 = "Do you want to save 1st Card?";
// Says that the other card's file is the same; shown when a path is already open in the other
// slot.
const std::string kSameFile = "另一卡文件相同!";

class FileCommands : public testing::Test {
protected:
    // The body runs after all the members are built, so host is ready although it is declared
    // after dlg.
    FileCommands() { host.Start(dlg); }
    // Runs after every test, even one that left early through a failed ASSERT, so a prompt that
    // was queued but never shown is still reported.
    ~FileCommands() override { host.VerifyScriptDone(); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    // A card file of two saves, ALPHA and BRAVO, in the given container.
    std::string TwoSaveCard(const std::string& name, CardFormat format) {
        const std::string path = dir.File(name);
        // A library file is built from a plain list of saves, while the other containers are card
        // images with each save put at a numbered position.
        if (format == kFormatMLB) {
            WriteBytes(path, MlbFile({{.saveId = "S0", .title = "ALPHA"},
                                      {.saveId = "S1", .title = "BRAVO", .iconByte = 0x11}}));
        } else {
            WriteBytes(path, CardBuilder()
                                 .Save(0, {.saveId = "S0", .title = "ALPHA"})
                                 .Save(1, {.saveId = "S1", .title = "BRAVO", .iconByte = 0x11})
                                 .File(format));
        }
        return path;
    }

    // Queues the dialog and clicks, but checks nothing of the result. A prompt due before the file
    // dialog has to be queued before this call.
    void OpenFile(const std::string& path) {
        host.ExpectOpenDialog()
            .WithFilter(kOpenFilter)
            .WithFlags(kFlags)
            .WithFileName("")
            .AnswerPath(path);
        Click(IDC_OPEN);
    }

    // Blank fields mean that no card has been shown; a card without saves shows "0" once its count
    // is written.
    void ExpectEmptyFields() {
        EXPECT_EQ(host.Text(IDC_FILENAME), "");
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "");
    }

    CQuillboxDlg dlg;
    ScriptedHost host;
    TempDir dir;
};

TEST_F(FileCommands, OpenTakesTheFormatFromTheExtensionExactlyAndListsEverySave) {
    // The second column is both the container written and the format expected. An extension in all
    // capitals or all small letters selects its format, while the mixed-case x.Mem and x.Gme, like
    // a name without an extension, come out as MCD.
    const std::pair<const char*, CardFormat> cases[] = {
        {"CARD.MCD", kFormatMCD}, {"card.mcd", kFormatMCD},    {"x.MEM", kFormatMEM},
        {"x.mem", kFormatMEM},    {"y.mlb", kFormatMLB},       {"x.mc", kFormatMC},
        {"x.GME", kFormatGME},    {"x.ddf", kFormatDDF},       {"x.Mem", kFormatMCD},
        {"x.Gme", kFormatMCD},    {"noextension", kFormatMCD},
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        const std::string path = TwoSaveCard(name, format);
        OpenFile(path);
        ASSERT_NE(dlg.m_pCard1, nullptr);
        // m_pCurCard is a plain pointer to the card that the slot owns, so the two must change
        // together.
        EXPECT_EQ(dlg.m_pCurCard, dlg.m_pCard1.get());
        EXPECT_EQ(dlg.m_pCard1->m_nFormat, format);
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, path);
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 0);
        EXPECT_EQ(dlg.m_pCard1->m_pCurRecord, dlg.m_pCard1->m_records.front().get());
        EXPECT_EQ(dlg.m_strOpenPath, path);
        EXPECT_EQ(host.Text(IDC_FILENAME), path);
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "2");
        FakeListView& list = host.ListView(IDC_LIST1);
        EXPECT_THAT(list.ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
        // The image index equals the entry's position, so the images have to be added in the order
        // of the list.
        EXPECT_EQ(list.GetItemImage(0), 0);
        EXPECT_EQ(list.GetItemImage(1), 1);
        const HIMAGELIST images = list.GetImageList(LVSIL_SMALL);
        ASSERT_NE(images, nullptr);
        // The list only refers to the image list, while the dialog's own member holds the handle.
        EXPECT_EQ(images, dlg.m_imgList1.GetSafeHandle());
        EXPECT_EQ(images->cx, 16);
        EXPECT_EQ(images->flags, ILC_COLOR16);
        EXPECT_EQ(images->grow, 100);
        ASSERT_EQ(images->images.size(), 2u);
        // The second image must be BRAVO's own icon, which shows that icons are not mixed up
        // between entries.
        EXPECT_EQ(images->images[1], *dlg.m_pCard1->m_records[1]->m_pIcon1);
        // Unchanged: closing asks nothing.
        Click(IDC_CLOSE);
        // The slot has to be empty again here, or the next round would start with a card in it.
        EXPECT_EQ(dlg.m_pCard1, nullptr);
        ExpectEmptyFields();
    }
}

TEST_F(FileCommands, TheFileOfTheOtherSlotIsRefusedSpelledTheSameOnly) {
    const std::string path = TwoSaveCard("card.mcd", kFormatMCD);
    // Differs from the first path in case only. The comparison is by exact spelling, so this one
    // counts as another file.
    const std::string otherCase = TwoSaveCard("CARD.mcd", kFormatMCD);
    OpenFile(path);
    Click(IDC_MEMCARD2);

    host.ExpectOpenDialog().AnswerPath(path);
    host.ExpectAfxMessageBox(kSameFile).WithType(MB_OK);
    Click(IDC_OPEN);
    // A refused file leaves the second slot with no card at all, unlike a cancelled Open, which
    // leaves a blank one.
    EXPECT_EQ(dlg.m_pCard2, nullptr);
    EXPECT_EQ(dlg.m_pCurCard, nullptr);
    // The second slot stays current after the refusal, so the next Open goes into it again.
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list2);
    ExpectEmptyFields();
    EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), 0);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, path); // the first slot keeps its card

    OpenFile(otherCase);
    ASSERT_NE(dlg.m_pCard2, nullptr);
    EXPECT_EQ(dlg.m_pCard2->m_strFileName, otherCase);
    EXPECT_THAT(host.ListView(IDC_LIST2).ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
}

TEST_F(FileCommands, ACancelledOpenLeavesABlankCardThatIsOfferedForSavingWithNoName) {
    for (const bool bEmptyPath : {false, true}) {
        SCOPED_TRACE(bEmptyPath ? "empty path" : "cancelled");
        if (bEmptyPath) {
            // Accepting the dialog with an empty path must act just like cancelling it.
            host.ExpectOpenDialog().AnswerPath("");
        } else {
            host.ExpectOpenDialog().Cancel();
        }
        Click(IDC_OPEN);
        // The slot gets a nameless card of the MCD format without records, so saves can be copied
        // into it.
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, "");
        EXPECT_EQ(dlg.m_pCard1->m_nFormat, kFormatMCD);
        EXPECT_TRUE(dlg.m_pCard1->m_records.empty());
        EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
        ExpectEmptyFields();

        // Open leaves both fields blank, but switching away and back writes them from the slot:
        // the name is still empty and the count becomes "0".
        Click(IDC_MEMCARD2);
        Click(IDC_MEMCARD1);
        EXPECT_EQ(host.Text(IDC_FILENAME), "");
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "0");

        // Once something changed it (a copy arriving), closing offers to save it.
        dlg.m_pCard1->m_bModified = 1;
        // OK at the question leads to the save dialog. Cancelling that dialog calls off the close
        // as well, so the card is still there to be asked about again.
        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
        host.ExpectSaveDialog().WithFileName("").Cancel();
        Click(IDC_CLOSE);
        EXPECT_NE(dlg.m_pCard1, nullptr);
        // Cancel at the question gives up the changes, and the card is closed.
        host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDCANCEL);
        Click(IDC_CLOSE);
        EXPECT_EQ(dlg.m_pCard1, nullptr);
    }
}

TEST_F(FileCommands, OpenOnAModifiedCardAsksFirst) {
    const std::string first = TwoSaveCard("first.mcd", kFormatMCD);
    const std::string second = TwoSaveCard("second.mem", kFormatMEM);
    OpenFile(first);
    // Kept to show that the very same card object survives the cancelled save. It must not be used
    // after the second Open, which replaces that card.
    CMemCard* pFirst = dlg.m_pCard1.get();
    pFirst->m_bModified = 1;

    // A cancelled Save File dialog keeps the card, and Open does nothing more.
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    // No Open dialog is queued after this one: once the save is cancelled, Open must stop before
    // asking for a file.
    host.ExpectSaveDialog().WithFileName(first).Cancel();
    Click(IDC_OPEN);
    EXPECT_EQ(dlg.m_pCard1.get(), pFirst);

    // Cancel at the question drops the changes and Open goes on.
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDCANCEL);
    // OpenFile queues its dialog behind the question above, which is the order in which the two
    // appear.
    OpenFile(second);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, second);
    EXPECT_EQ(dlg.m_pCard1->m_nFormat, kFormatMEM);
}

TEST_F(FileCommands, AFileThatCannotBeReadIsNamedWithTheReason) {
    // A folder with a card's name, for the case where the path exists but cannot be read as a
    // file.
    fs::create_directory(dir.File("folder.mcd"));
    const std::string readable = TwoSaveCard("faulty.mcd", kFormatMCD);
    struct Case {
        std::string path;
        const char* reason;
        int nFault; // file operation that fails, 0 for none
    };
    // The folder row checks for one word only, while the other two expect the usual system text
    // for the error.
    const Case cases[] = {
        {dir.File("missing.mcd"), "No such file or directory", 0},
        {dir.File("folder.mcd"), "directory", 0},
        {readable, "Input/output error", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host.ExpectOpenDialog().AnswerPath(c.path);
        host.ExpectAfxMessageBox(AllOf(HasSubstr(c.path), HasSubstr(c.reason)));
        // Armed just before the click so that the test's own file operations are not counted, and
        // disarmed right after it so that later ones are not hit. With 3, the third operation of
        // the Open fails.
        if (c.nFault != 0) {
            filefault::Arm(c.nFault);
        }
        Click(IDC_OPEN);
        filefault::Disarm();
        ASSERT_NE(dlg.m_pCard1, nullptr);
        // A failed read leaves a blank card that bears the path, whereas a cancelled Open leaves
        // one without a name.
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, c.path);
        EXPECT_TRUE(dlg.m_pCard1->m_records.empty());
        EXPECT_EQ(host.Text(IDC_FILENAME), c.path);
        // The count stays blank, not "0", and no image list is made, because loading ended before
        // the list was filled.
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "");
        EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 0);
        EXPECT_FALSE(dlg.m_imgList1);
        // The card is unmodified, so closing asks nothing and the next round starts with an empty
        // slot.
        Click(IDC_CLOSE);
    }
}

TEST_F(FileCommands, NewWritesAnEmptyCardOfTheChosenFormatThatOpenReadsBack) {
    for (const CardFormat format : kAllCardFormats) {
        // The label, extension, filter and header size come from the program's own format table,
        // so a format added to kAllCardFormats is covered without a change here.
        const auto& info = GetCardFormatInfo(format);
        SCOPED_TRACE(info.label);
        const std::string path = dir.File(std::string("new.") + info.openExtLower);
        host.ExpectCardTypeDialog().WithSelection(0).Choose(CardFormatCode(format));
        host.ExpectSaveDialog()
            .WithFilter(info.newFilter)
            .WithFlags(kFlags)
            .WithFileName("")
            .AnswerPath(path);
        Click(IDC_NEW);
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_nFormat, format);
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, path);
        EXPECT_TRUE(dlg.m_pCard1->m_records.empty());
        EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
        EXPECT_EQ(host.Text(IDC_FILENAME), path);
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "0");
        EXPECT_NE(host.ListView(IDC_LIST1).GetImageList(LVSIL_SMALL), nullptr);
        const std::size_t size = ReadBytes(path).size();
        // A new library is a file of zero bytes. The other formats are the container's header
        // followed by a full card image.
        EXPECT_EQ(size, format == kFormatMLB ? 0 : info.headerSize + cardlayout::kImageSize);

        Click(IDC_CLOSE); // nothing changed: no question
        // Even the library's zero-byte file must open without a message and count as a card with
        // no saves.
        OpenFile(path);
        EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "0");
        EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 0);
        Click(IDC_CLOSE);
    }
}

TEST_F(FileCommands, NewWithEscapeTakesTheFirstFormatAndACancelledDialogLeavesTheSlotEmpty) {
    // Escape in the type dialog does not stop New: the save dialog still comes up, with the filter
    // of the first format, MCD. Only cancelling that second dialog ends it, and then no blank card
    // is made.
    host.ExpectCardTypeDialog().WithSelection(0).Cancel();
    host.ExpectSaveDialog().WithFilter("Bleem Memory File (*.MCD) |*.MCD|").Cancel();
    Click(IDC_NEW);
    EXPECT_EQ(dlg.m_pCard1, nullptr);
    ExpectEmptyFields();
}

TEST_F(FileCommands, NewAppendsItsExtensionOnlyToAPathWithoutAnyDot) {
    // The rule looks for a dot in the whole path, folders included, so a dot in the temporary
    // folder's own path would keep the extension from being added.
    if (!PathHasNoDot(dir.Path().string())) {
        GTEST_SKIP() << "the temporary folder's path holds a dot";
    }
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMEM));
    host.ExpectSaveDialog().AnswerPath(dir.File("newcard"));
    Click(IDC_NEW);
    // The extension is added in capitals: "newcard" with the MEM format becomes "newcard.MEM".
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, dir.File("newcard.MEM"));
    EXPECT_EQ(host.Text(IDC_FILENAME), dir.File("newcard.MEM"));
    EXPECT_TRUE(fs::exists(dir.File("newcard.MEM")));
    Click(IDC_CLOSE);

    // The dot in "cards.d" is enough to suppress the extension, although the file name itself has
    // none. The chosen format still decides the content, as the GME size below shows.
    fs::create_directory(dir.File("cards.d"));
    const std::string dotted = dir.File("cards.d/newcard");
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatGME));
    host.ExpectSaveDialog().AnswerPath(dotted);
    Click(IDC_NEW);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, dotted);
    EXPECT_EQ(ReadBytes(dotted).size(), kGmeHeaderSize + cardlayout::kImageSize);
}

TEST_F(FileCommands, NewReplacesAnExistingFileWholeAndAsksAboutOneTheDialogNeverNamed) {
    // The dialog asked about old.mcd itself.
    const std::string old = TwoSaveCard("old.mcd", kFormatMCD);
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMCD));
    host.ExpectSaveDialog().AnswerPath(old);
    Click(IDC_NEW);
    // Read back from disk, since the card in the slot would be empty even if the old saves were
    // still in the file.
    EXPECT_TRUE(LoadCard(old, kFormatMCD)->m_records.empty());
    EXPECT_EQ(ReadBytes(old), NewCardFile(kFormatMCD, {}));
    Click(IDC_CLOSE);

    // The second half relies on an extension being added, which needs a path without any dot.
    if (!PathHasNoDot(dir.Path().string())) {
        return;
    }
    // "bare" becomes bare.MCD, which the dialog never named.
    const std::string extended = TwoSaveCard("bare.MCD", kFormatMCD);
    const Bytes before = ReadBytes(extended);
    const std::string question = extended + " already exists.\nDo you want to replace it?";
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMCD));
    host.ExpectSaveDialog().AnswerPath(dir.File("bare"));
    // The save dialog could only ask about "bare", so New itself has to ask before it overwrites
    // bare.MCD.
    host.ExpectMessageBox(question, "Save File", MB_YESNO | MB_ICONEXCLAMATION).Answer(IDNO);
    Click(IDC_NEW);
    // No gives New up: the slot stays empty and the file keeps its bytes.
    EXPECT_EQ(dlg.m_pCard1, nullptr);
    EXPECT_EQ(ReadBytes(extended), before);

    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMCD));
    host.ExpectSaveDialog().AnswerPath(dir.File("bare"));
    host.ExpectMessageBox(question, "Save File", MB_YESNO | MB_ICONEXCLAMATION).Answer(IDYES);
    Click(IDC_NEW);
    EXPECT_EQ(ReadBytes(extended), NewCardFile(kFormatMCD, {}));
}

TEST_F(FileCommands, AFailedNewLeavesTheOldFileAsItWasAndABlankCard) {
    const std::string old = TwoSaveCard("old.gme", kFormatGME);
    const Bytes before = ReadBytes(old);
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatGME));
    host.ExpectSaveDialog().AnswerPath(old);
    host.ExpectAfxMessageBox(HasSubstr(old));
    // The fault is armed after the old file has been written and read, so only New's own file
    // operations are counted; the fourth one fails.
    filefault::Arm(4, 1000);
    Click(IDC_NEW);
    filefault::Disarm();
    EXPECT_EQ(ReadBytes(old), before);
    // Unlike a cancelled New, a failed one leaves a blank card, and it has no name, so it does not
    // claim the file it could not write.
    ASSERT_NE(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, "");
    // The folder holds nothing but the old file, so the failed attempt leaves no partial or
    // temporary file behind.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"old.gme"});
}

TEST_F(FileCommands, NewAfterAKeptCardWritesNothing) {
    const std::string first = TwoSaveCard("first.mcd", kFormatMCD);
    OpenFile(first);
    dlg.m_pCard1->m_bModified = 1;
    // The card is kept because its save dialog is cancelled. New still goes through its two
    // dialogs, where Open would have stopped, but must then neither write a file nor replace the
    // card.
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().Cancel();
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMC));
    host.ExpectSaveDialog().AnswerPath(dir.File("never.mc"));
    Click(IDC_NEW);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, first);
    EXPECT_FALSE(fs::exists(dir.File("never.mc")));
}

// A card cut short opens all the same, its saves listed so that the user can rescue what is
// there, and one warning, once the list shows them, names the file and how much is missing.
TEST_F(FileCommands, AShortCardOpensWithOneWarningAfterItsSavesAreListed) {
    const Bytes whole = NewCardFile(
        kFormatGME, {{.saveId = "S0", .title = "ALPHA"}, {.saveId = "S1", .title = "BRAVO"}});
    const std::string path = dir.File("short.gme");
    // Keeps the header and three blocks of 8192 bytes, 24,576 in all. A full image has 131,072
    // bytes, so 106,496 are cut off, the number that the warning must give.
    WriteBytes(path, Bytes(whole.begin(), whole.begin() + kGmeHeaderSize + 3 * 8192));
    const std::string warning = path +
                                " is 106,496 bytes shorter than a complete DexDrive image; the "
                                "missing part reads as zeros.";
    host.ExpectOpenDialog().AnswerPath(path);
    // The predicate runs when the message is raised, so it sees the list as it is at that moment.
    // This is how the test proves that the saves were listed before the warning.
    host.ExpectAfxMessageBox(testing::Truly([&](const std::string& text) {
        return text == warning && host.ListView(IDC_LIST1).GetItemCount() == 2;
    }));
    Click(IDC_OPEN);
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "2");
}

// A raw card named .gme, as such files circulate: it opens with its saves and the user is told
// it is a plain image; a save copied into it is written back in that layout, keeping the others.
TEST_F(FileCommands, ACardNamedAsAnotherContainerIsOpenedAndSavedAsWhatItIs) {
    const std::string path = dir.File("raw.gme");
    WriteBytes(path, NewCardFile(kFormatMC, {{.saveId = "S0", .title = "ALPHA"},
                                             {.saveId = "S1", .title = "BRAVO"}}));
    host.ExpectOpenDialog().AnswerPath(path);
    host.ExpectAfxMessageBox(path + " holds a plain memory card image, not the DexDrive image its "
                                    "name says; it is read and written as a plain memory card "
                                    "image.");
    Click(IDC_OPEN);
    ASSERT_NE(dlg.m_pCard1, nullptr);
    // The content overrides the extension, and from here on the card's format decides how it is
    // saved.
    EXPECT_EQ(dlg.m_pCard1->m_nFormat, kFormatMC);
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO"));

    auto copy = MakeRecord({.saveId = "S2", .title = "CHARLIE"}, 4); // as Copy appends it
    // Marks the record as changed, while the flag on the card below is what makes Close ask about
    // saving.
    copy->m_bChanged = 1;
    dlg.m_pCard1->m_records.push_back(std::move(copy));
    dlg.m_pCard1->m_bModified = 1;
    host.ExpectMessageBox(kAsk1, "Save File", MB_OKCANCEL).Answer(IDOK);
    // The filter is that of the plain image, matching the content, while the suggested name keeps
    // its .gme extension.
    host.ExpectSaveDialog()
        .WithFilter("Memory Card Image File (*.mc) | *.mc|All Files (*.*) |*.*|")
        .WithFileName(path)
        .AnswerPath(path);
    Click(IDC_CLOSE);
    // Exactly one image and no header: the save did not turn the file into the container its name
    // suggests.
    EXPECT_EQ(ReadBytes(path).size(), cardlayout::kImageSize);
    EXPECT_EQ(LiveTitles(*LoadCard(path, kFormatMC)),
              (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
}

} // namespace
