// Files that are no card, arriving through the window's doors: one message says what each is,
// and the slot is left as after a failed Open; a single save dropped on a card goes onto it.
#include "app/CQuillboxDlg.h"

#include "ScriptedHost.h"
#include "TempDir.h"

#include "cardfile/CMemCard.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;
using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;

// Copies by iterator, so zero bytes inside the string are kept. The zip case depends on this: it
// gives its literal an explicit length of 8 to carry the three zeros at its end.
Bytes Text(const std::string& s) {
    return {s.begin(), s.end()};
}

struct NonCard {
    const char* name;
    Bytes bytes; // empty: the real file of that name
    // The part of the message that follows "is not a memory card: ". The words "one save" in it
    // also make the test expect a mention of Import.
    const char* why;
};

// Both tests copy real files from the fixtures folder; without that folder SetUp skips them
// instead of letting them fail.
class NotACardDoors : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        if (FixturesDir().empty()) {
            GTEST_SKIP() << "no fixture cards beside the repository";
        }
    }
};

TEST_F(NotACardDoors, OpenAndDropTellWhatTheFileIsInOneMessageAndReadNothing) {
    // One 8192-byte block that starts with SC and holds no product code. The code expected in the
    // message can therefore come only from the file name, tony-hawk-BASLUS-01485PNMOG01.srm.
    Bytes bare(8192, 0x11);
    bare[0] = 'S';
    bare[1] = 'C';
    const std::vector<NonCard> cases = {
        {"notes.mcr", Text("These are my notes.\n"), "it begins with no card's header frame"},
        {"card.zip", Text(std::string("PK\3\4\x14\0\0\0", 8) + "card.mcr"), "it is a zip archive"},
        {"game.srm", Text("#RZIPv\1#\0\0\2\0"), "it is a RetroArch compressed save"},
        {"tony-hawk-BASLUS-01485PNMOG01.srm", bare, "it holds one save, BASLUS-01485PNMOG01"},
        {"ps3-single-save.psv", {}, "it holds one save, BISLPS-00700FF7-S04"},
    };
    for (const NonCard& c : cases) {
        for (const bool bDrop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bDrop ? " dropped" : " opened"));
            const std::string path = dir.File(c.name);
            // Each name is used twice, opened and then dropped, and copy_file fails when its
            // target already exists.
            fs::remove(path);
            if (c.bytes.empty()) {
                fs::copy_file(FixturesDir().parent_path() / "formats" / c.name, path);
            } else {
                WriteBytes(path, c.bytes);
            }
            const Bytes before = ReadBytes(path);
            ScriptedHost host;
            CQuillboxDlg dlg;
            host.Start(dlg);
            const std::string said = path + " is not a memory card: " + c.why;
            // A lone save gets extra advice: its message must also mention Import, while the other
            // files need only the reason.
            const bool bSingle = std::string(c.why).find("one save") != std::string::npos;
            const auto expectMessage = [&] {
                if (bSingle) {
                    host.ExpectAfxMessageBox(testing::AllOf(StartsWith(said), HasSubstr("Import")));
                } else {
                    host.ExpectAfxMessageBox(StartsWith(said));
                }
            };
            // The order of the script follows the door: a drop goes straight to the message, while
            // Open shows its file dialog first.
            if (bDrop) {
                expectMessage();
                host.DropFiles(dlg, {path});
            } else {
                host.ExpectOpenDialog().AnswerPath(path);
                expectMessage();
                dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
            }
            host.VerifyScriptDone();
            // The slot ends up with a blank card, not with none: the pointer is set but there are
            // no records and no list entries.
            ASSERT_NE(dlg.m_pCard1, nullptr);
            EXPECT_TRUE(dlg.m_pCard1->m_records.empty());
            EXPECT_TRUE(host.ListView(IDC_LIST1).ItemTexts().empty());
            EXPECT_EQ(ReadBytes(path), before);
        }
    }
}

TEST_F(NotACardDoors, ASingleSaveDroppedOnACardIsImportedOntoIt) {
    const std::string card = dir.File("card.mcd");
    fs::copy_file(FixturesDir() / "three-block-ff-free.mcd", card);
    const Bytes cardBefore = ReadBytes(card);
    const std::string save = dir.File("ps3-single-save.psv");
    fs::copy_file(FixturesDir().parent_path() / "formats" / "ps3-single-save.psv", save);

    ScriptedHost host;
    CQuillboxDlg dlg;
    host.Start(dlg);
    // The card is dropped first, into an empty slot, so that the save dropped next has a card to
    // land on.
    host.DropFiles(dlg, {card});
    ASSERT_NE(dlg.m_pCard1, nullptr);
    // Taken as a baseline so that the test does not depend on how many saves the fixture card
    // holds.
    const std::size_t listed = host.ListView(IDC_LIST1).ItemTexts().size();
    host.DropFiles(dlg, {save});
    host.VerifyScriptDone();
    // The slot still belongs to the card file and has not taken the path of the save dropped on
    // it.
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, fs::absolute(card).string());
    // List and records must grow by one together; a gap between them would make a list entry stand
    // for the wrong save.
    EXPECT_EQ(host.ListView(IDC_LIST1).ItemTexts().size(), listed + 1);
    EXPECT_EQ(dlg.m_pCard1->CountLiveRecords(), static_cast<int>(listed) + 1);
    EXPECT_EQ(ReadBytes(card), cardBefore) << "written before the user saves";
}

} // namespace
