// A card file whose content is another container than its name says, arriving through each of
// the window's doors: it lists its saves and is written back as what it holds.
#include "app/CQuillboxApp.h"
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "cardfile/CMemCard.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using namespace testsupport;

// The container actually written to disk, next to a file name whose extension claims a different
// one.
struct Misnamed {
    CardFormat holds;
    const char* name;
};

// The extension contradicts the content in every row, so a reader or writer that goes by the name
// fails on all seven.
const Misnamed kMisnamed[] = {
    {kFormatMC, "card.gme"},  {kFormatMC, "card.mem"},  {kFormatMC, "card.mlb"},
    {kFormatGME, "card.mcr"}, {kFormatGME, "card.mlb"}, {kFormatMEM, "card.vgs"},
    {kFormatMEM, "card.gme"},
};

enum class Door { OpenButton, CommandLine, Drop };
const Door kDoors[] = {Door::OpenButton, Door::CommandLine, Door::Drop};

const char* DoorName(Door d) {
    switch (d) {
    case Door::OpenButton:
        return "Open";
    case Door::CommandLine:
        return "command line";
    case Door::Drop:
        return "drop";
    }
    return "?";
}

// Opens path in MemCard1 through the door; then the save at entry 0 is deleted and the card
// closed with saving, into its own file.
void OpenDeleteAndSave(ScriptedHost& host, Door door, const std::string& path) {
    // Shared by the three doors, so each must leave the dialog in the same state. A failed ASSERT
    // in here returns from the lambda only, and the caller goes on.
    const auto work = [&](CQuillboxDlg& dlg) {
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_THAT(host.ListView(IDC_LIST1).ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
        // The click focuses ALPHA, which Delete then takes; BRAVO is the save that must survive.
        host.ListView(IDC_LIST1).ClickItem(0);
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_DELETE);
        // Prompts are queued before the command that raises them, because SendMessage returns only
        // after they have been answered.
        host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL)
            .Answer(IDOK);
        host.ExpectSaveDialog().WithFileName(path).AnswerPath(path);
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_CLOSE);
        EXPECT_EQ(dlg.m_pCard1, nullptr);
    };
    const auto expectNote = [&] { host.ExpectAfxMessageBox(HasSubstr("its name says")); };
    if (door == Door::CommandLine) {
        expectNote();
        // InitInstance runs the dialog to its end, so the work has to be registered beforehand as
        // a callback. It sends IDCANCEL last to end the dialog; the card is closed by then, so no
        // further question is due.
        host.WhileRunning([&](CDialog& dlg) {
            work(static_cast<CQuillboxDlg&>(dlg));
            dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDCANCEL);
        });
        CQuillboxApp(host, {path}).InitInstance();
        return;
    }
    CQuillboxDlg dlg;
    host.Start(dlg);
    if (door == Door::OpenButton) {
        host.ExpectOpenDialog().AnswerPath(path);
        expectNote();
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
    } else {
        expectNote();
        host.DropFiles(dlg, {path});
    }
    work(dlg);
}

TEST(MisnamedCardDoors, EveryDoorReadsAndWritesBackTheContainerTheFileHolds) {
    for (const Misnamed& m : kMisnamed) {
        for (const Door door : kDoors) {
            SCOPED_TRACE(std::string(m.name) + " holding " + FormatName(m.holds) + " through " +
                         DoorName(door));
            // A fresh folder for each round: card.gme and card.mlb occur twice in the table, and
            // each name is used by three doors.
            TempDir dir;
            const std::string path = dir.File(m.name);
            const Bytes file = NewCardFile(
                m.holds, {{.saveId = "S0", .title = "ALPHA"}, {.saveId = "S1", .title = "BRAVO"}});
            WriteBytes(path, file);
            ScriptedHost host;
            OpenDeleteAndSave(host, door, path);
            host.VerifyScriptDone();

            const Bytes after = ReadBytes(path);
            // Deleting a save must not shrink or grow the file, and the first four bytes must
            // still mark the same container.
            EXPECT_EQ(after.size(), file.size());
            EXPECT_TRUE(std::equal(file.begin(), file.begin() + 4, after.begin()))
                << "its signature is gone";
            CMemCard reread;
            // The real container is passed in, not one derived from the name. Only live records
            // are counted, so with ALPHA deleted BRAVO is live record 0.
            reread.Open(path, m.holds);
            ASSERT_EQ(reread.CountLiveRecords(), 1);
            EXPECT_EQ(reread.LiveRecord(0)->m_strTitle, "BRAVO");
        }
    }
}

} // namespace
