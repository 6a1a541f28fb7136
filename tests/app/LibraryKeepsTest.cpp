// Saves a Memory Library file would not keep, brought to one by Copy, Move and Import: each is
// refused before any card changes, saying why, so that no save ends up on neither card.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "cardfile/SingleSave.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using namespace testsupport;

struct Unkept {
    const char* what;
    SaveSpec save;
    const char* reason; // in the refusal
};

const Unkept kUnkept[] = {
    {"a first block of state 0x01", {.saveId = "S1", .title = "ODD", .state = 0x01}, "0x01"},
    {"a blank product code", {.productCode = "    ", .saveId = "S2", .title = "NOCODE"}, "blank"},
    {"a save deleted on the console",
     {.saveId = "S3", .title = "GONE", .state = 0xA1},
     "deleted on the console"},
};

// A running window with MemCard1 holding the save on a card image and MemCard2 a Memory
// Library file of one save.
struct Session {
    explicit Session(const SaveSpec& save) {
        host.Start(dlg);
        const std::string image = dir.File("image.mcd");
        WriteBytes(image, CardBuilder().Save(0, save).File(kFormatMCD));
        const std::string library = dir.File("library.mlb");
        WriteBytes(library, MlbFile({{.saveId = "KEEP", .title = "KEPT"}}));
        dlg.SwitchSlot(1);
        OpenInCurrentSlot(dlg, library, kFormatMLB);
        dlg.SwitchSlot(0);
        OpenInCurrentSlot(dlg, image, kFormatMCD);
    }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    void ExpectUnchanged() {
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 0);
        EXPECT_EQ(dlg.m_pCard1->CountLiveRecords(), 1);
        EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 1);
        EXPECT_EQ(dlg.m_pCard2->m_bModified, 0);
        EXPECT_EQ(LiveTitles(*dlg.m_pCard2), std::vector<std::string>{"KEPT"});
        EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), 1);
        host.VerifyScriptDone();
    }

    CQuillboxDlg dlg;
    ScriptedHost host;
    TempDir dir;
};

TEST(LibraryKeeps, CopyAndMoveRefuseASaveTheLibraryWouldDrop) {
    for (const Unkept& u : kUnkept) {
        for (const int nButton : {IDC_COPY, IDC_MOVE}) {
            SCOPED_TRACE(std::string(u.what) + (nButton == IDC_COPY ? ": Copy" : ": Move"));
            Session s(u.save);
            s.host.ListView(IDC_LIST1).ClickItem(0);
            if (u.save.state == 0xA1) {
                // The window offers to restore it first; declined, nothing goes over.
                s.host.ExpectAfxMessageBox(HasSubstr(u.reason)).Answer(IDNO);
            } else {
                s.host.ExpectAfxMessageBox(HasSubstr(u.reason));
            }
            s.Click(nButton);
            s.ExpectUnchanged();
        }
    }
}

TEST(LibraryKeeps, ImportRefusesASaveTheLibraryWouldDrop) {
    for (const Unkept& u : kUnkept) {
        SCOPED_TRACE(u.what);
        Session s(u.save);
        const std::string mcs = s.dir.File("save.mcs");
        WriteMcs(*s.dlg.m_pCard1->LiveRecord(0), mcs, true);
        s.Click(IDC_MEMCARD2);
        s.host.ExpectOpenDialog().AnswerPath(mcs);
        s.host.ExpectAfxMessageBox(HasSubstr(u.reason));
        s.dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_IMPORT);
        s.ExpectUnchanged();
    }
}

// Convert has no card to refuse: it asks before it leaves out saves that no restore brings back.
TEST(LibraryKeeps, ConvertAsksBeforeLeavingOutASaveNoRestoreBringsBack) {
    for (const int nAnswer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(nAnswer == IDOK ? "convert without it" : "do not convert");
        CQuillboxDlg dlg;
        ScriptedHost host;
        TempDir dir;
        host.Start(dlg);
        const std::string image = dir.File("image.mcd");
        WriteBytes(image, CardBuilder()
                              .Save(0, {.saveId = "S0", .title = "KEPT"})
                              .Save(1, {.productCode = "    ", .saveId = "S1", .title = "NOCODE"})
                              .File(kFormatMCD));
        OpenInCurrentSlot(dlg, image, kFormatMCD);
        const std::string out = dir.File("out.mlb");
        host.ExpectCardTypeDialog().Choose(CardFormatCode(kFormatMLB));
        host.ExpectSaveDialog().AnswerPath(out);
        host.ExpectAfxMessageBox(HasSubstr("1 save of this card names no game")).Answer(nAnswer);
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_CONVERT);
        host.VerifyScriptDone();
        if (nAnswer == IDOK) {
            EXPECT_EQ(LiveTitles(*LoadCard(out, kFormatMLB)), std::vector<std::string>{"KEPT"});
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

} // namespace
