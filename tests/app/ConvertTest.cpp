/*
 * Drives the Convert button of a CQuillboxDlg, with a ScriptedHost answering the dialogs and
 * message boxes in the user's place. A test opens a card file, tells the host what to expect and
 * how to answer, clicks, and then looks at the files on the disk and at the card in the slot. The
 * expectations have to be set before the click, because the dialogs come up while SendMessage
 * runs.
 */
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
#include <string>
#include <vector>

// Convert: a new file of another container from the card in the slot, which stays as it was.
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using namespace testsupport;
namespace fs = std::filesystem;

// Says that the types are the same and there is no need to convert.
const std::string kSameFormat = "类型相同!不必转换";
// Says that this card is in the memory library format and that copying is the better way.
const std::string kLibrary = "本卡为记忆库格式,建议用拷贝方法.";
constexpr UINT kInfo = MB_OK | MB_ICONINFORMATION;

class Convert : public testing::Test {
protected:
    Convert() { host.Start(dlg); }
    // Runs after the test body, so an expected dialog that never came is noticed in each test of
    // the fixture without a call of its own.
    ~Convert() override { host.VerifyScriptDone(); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    // ALPHA, BRAVO, CHARLIE in a file of the given container, opened into the current slot.
    CMemCard& OpenThree(CardFormat format) {
        // Sets the member path, which the tests use later to read the source file again or to
        // remove it.
        path = dir.File("card." + FormatName(format));
        const std::vector<SaveSpec> saves = {{.saveId = "S0", .title = "ALPHA"},
                                             {.saveId = "S1", .title = "BRAVO", .dataByte = 1},
                                             {.saveId = "S2", .title = "CHARLIE", .dataByte = 2}};
        WriteBytes(path, format == kFormatMLB ? MlbFile(saves) : NewCardFile(format, saves));
        return OpenInCurrentSlot(dlg, path, format);
    }

    // Chooses format in the card-type dialog, which opens on `selection`, and the path; the
    // question about saves the console deleted, when one comes, gets `deletedAnswer`.
    void ConvertTo(CardFormat format, CardFormat selection, const std::string& target,
                   std::optional<int> deletedAnswer = std::nullopt) {
        // The steps are scripted in the order the window takes them: the format, then the file,
        // then the question about deleted saves. Without deletedAnswer no question is expected.
        host.ExpectCardTypeDialog()
            .WithSelection(CardFormatCode(selection))
            .Choose(CardFormatCode(format));
        host.ExpectSaveDialog()
            .WithFilter(GetCardFormatInfo(format).filter)
            .WithFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)
            .WithFileName("")
            .AnswerPath(target);
        if (deletedAnswer) {
            host.ExpectAfxMessageBox(HasSubstr("deleted on the console"))
                .WithType(MB_YESNOCANCEL | MB_ICONQUESTION)
                .Answer(*deletedAnswer);
        }
        Click(IDC_CONVERT);
    }

    CQuillboxDlg dlg;
    ScriptedHost host;
    TempDir dir;
    std::string path;
};

TEST_F(Convert, NoCardNoDialog) {
    // Nothing is scripted, so a click with an empty slot must end before the first dialog.
    Click(IDC_CONVERT);
}

TEST_F(Convert, TheSameFormatAndAMemoryLibraryCardAreRefusedWithTheirMessages) {
    struct Case {
        CardFormat card;
        std::optional<CardFormat> chosen; // none: the dialog is closed without OK
        const std::string& message;
    };
    // The second case closes the dialog without OK and still gets the same-format message, since
    // the selection then stays on the card's own format. The third shows the order of the checks:
    // a library card converted to its own format hears about the format, not about the library.
    const Case cases[] = {
        {kFormatGME, kFormatGME, kSameFormat},
        {kFormatMEM, std::nullopt, kSameFormat},
        {kFormatMLB, kFormatMLB, kSameFormat},
        {kFormatMLB, kFormatMCD, kLibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetCardFormatInfo(c.card).label);
        OpenThree(c.card);
        auto& step = host.ExpectCardTypeDialog().WithSelection(CardFormatCode(c.card));
        if (c.chosen) {
            step.Choose(CardFormatCode(*c.chosen));
        } else {
            step.Cancel();
        }
        host.ExpectMessageBox(c.message, "Message", kInfo);
        Click(IDC_CONVERT);
        // The one file is the card itself: a refused conversion leaves nothing behind.
        EXPECT_EQ(dir.List().size(), 1u);
        Click(IDC_CLOSE);
        // The next case counts the files in this folder again and expects to find one.
        fs::remove(path);
    }
}

TEST_F(Convert, ABareNameGetsTheExtensionOfTheChosenFormat) {
    // A dot anywhere in the path, even in a folder's name, would do away with the bare name this
    // test is about.
    if (!PathHasNoDot(dir.Path().string())) {
        GTEST_SKIP() << "the temporary folder's path holds a dot";
    }
    OpenThree(kFormatMCD);
    ConvertTo(kFormatMEM, kFormatMCD, dir.File("bare"));
    EXPECT_TRUE(fs::exists(dir.File("bare.mem")));
    ConvertTo(kFormatGME, kFormatMCD, dir.File("bare"));
    EXPECT_TRUE(fs::exists(dir.File("bare.GME")));
    EXPECT_EQ(LiveTitles(*LoadCard(dir.File("bare.GME"), kFormatGME)),
              (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));

    // bare.GME exists now, and the dialog was asked about "bare" only.
    host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatGME));
    host.ExpectSaveDialog().AnswerPath(dir.File("bare"));
    host.ExpectMessageBox(dir.File("bare.GME") + " already exists.\nDo you want to replace it?",
                          "Save File", MB_YESNO | MB_ICONEXCLAMATION)
        .Answer(IDNO);
    // Leaves two live saves in the slot, so the count of three below can only come from the file
    // written earlier: the answer No kept it.
    dlg.m_pCurCard->DeleteRecord(0);
    Click(IDC_CONVERT);
    EXPECT_EQ(LiveTitles(*LoadCard(dir.File("bare.GME"), kFormatGME)).size(), 3u);
}

TEST_F(Convert, TheNewFileHoldsTheCardAsItIsNowAndTheCardStaysAsItWas) {
    CMemCard& card = OpenThree(kFormatMEM);
    // Read before the card is changed, to show at the end that converting did not write to the
    // card's own file.
    const Bytes own = ReadBytes(path);
    // BRAVO deleted, a copy of CHARLIE appended as Copy does.
    card.DeleteRecord(1);
    // DeleteRecord works on the card alone, so the list entry is taken out by hand to keep the two
    // in step.
    host.ListView(IDC_LIST1).DeleteItem(1);
    auto copy = std::make_unique<CMemRecord>();
    *copy = *card.m_records[2];
    // Marked as new, with slot 2: ALPHA and CHARLIE are the two entries before it. CHARLIE is
    // still m_records[2] above, because a deleted record is marked and stays in its place.
    copy->m_bChanged = 1;
    copy->m_nSlot = 2;
    card.m_records.push_back(std::move(copy));
    card.m_bModified = 1;

    for (const CardFormat to : {kFormatGME, kFormatMLB, kFormatDDF}) {
        SCOPED_TRACE(GetCardFormatInfo(to).label);
        const std::string target = dir.File("out." + FormatName(to));
        // No question is scripted, not even for the library: BRAVO was deleted in the window, not
        // on the console.
        ConvertTo(to, kFormatMEM, target);
        const auto back = LoadCard(target, to);
        EXPECT_EQ(LiveTitles(*back), (std::vector<std::string>{"ALPHA", "CHARLIE", "CHARLIE"}));
        // BRAVO's place is closed up: the three saves stand at 0, 1 and 2 in the new file,
        // whatever places they had in the old one.
        EXPECT_EQ(BlockSlots(*back), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    }
    EXPECT_EQ(dlg.m_pCurCard, &card);
    EXPECT_EQ(card.m_strFileName, path);
    EXPECT_EQ(card.m_nFormat, kFormatMEM);
    EXPECT_EQ(card.m_bModified, 1);
    EXPECT_EQ(ReadBytes(path), own);
    EXPECT_EQ(host.Text(IDC_FILENAME), path);
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "3");
    // Two entries, as the copy was added to the card only; Convert wrote it to the file without
    // touching the list.
    EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "CHARLIE"));
}

TEST_F(Convert, EveryFixtureCardTurnsIntoEveryOtherContainerWithItsSaves) {
    if (FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    for (const auto& e : fs::directory_iterator(FixturesDir())) {
        if (e.path().extension() == ".md") {
            continue;
        }
        const CardFormat from = CardFormatFromExtension(FileExtension(e.path().string()));
        CMemCard& card = OpenInCurrentSlot(dlg, e.path().string(), from);
        for (const CardFormat to : kAllCardFormats) {
            if (to == from) {
                continue;
            }
            SCOPED_TRACE(e.path().filename().string() + " to " + FormatName(to));
            const std::string target = dir.File("out." + FormatName(to));
            // A Memory Library file keeps only saves in use; asked, the user leaves the others
            // out. The image containers keep all.
            const bool bAsks = to == kFormatMLB && card.CountConsoleDeleted() > 0;
            // IDNO answers the question with leaving those saves out; where nothing is to be
            // asked, no box may come.
            ConvertTo(to, from, target, bAsks ? std::optional<int>(IDNO) : std::nullopt);
            std::vector<SaveBlocks> expected;
            const auto all = LiveSaveBlocks(card);
            for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
                // Mirrors that answer: for a library only a save whose state byte is 0x51 is
                // expected. LiveSaveBlocks and LiveRecord count the live saves alike, so i picks
                // the blocks of rec.
                if (to != kFormatMLB || rec->m_frame[cardlayout::kStateOffset] == 0x51) {
                    expected.push_back(all[static_cast<std::size_t>(i)]);
                }
            }
            EXPECT_EQ(LiveSaveBlocks(*LoadCard(target, to)), expected);
            // The next fixture card writes to the same name and should not meet a file there.
            fs::remove(target);
        }
        Click(IDC_CLOSE);
    }
}

} // namespace
