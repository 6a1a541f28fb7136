#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

// The window's side of a card check: one warning on Open when saving would change the file,
// and the whole report on request.
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using namespace testsupport;

class CheckInWindow : public testing::Test {
protected:
    CheckInWindow() { host.Start(dlg); }
    ~CheckInWindow() override { host.VerifyScriptDone(); }

    void Open(const std::string& path) {
        host.ExpectOpenDialog().AnswerPath(path);
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
    }

    CQuillboxDlg dlg;
    ScriptedHost host;
    TempDir dir;
};

TEST_F(CheckInWindow, OpenWarnsOnceWhenSavingWouldChangeTheFile) {
    // A one-block save, then the middle and last blocks of a save nobody reaches.
    const std::string orphans = dir.File("orphans.mcd");
    Bytes image = CardBuilder().Save(0, NumberedSave(1)).Chain({4, 5, 6}, NumberedSave(2)).Image();
    std::fill_n(image.begin() + static_cast<long>(cardlayout::DirFrameOffset(4)), 0x20, 0);
    image[cardlayout::DirFrameOffset(4)] = cardlayout::kStateFree;
    WriteBytes(orphans, image);
    host.ExpectOpenDialog().AnswerPath(orphans);
    host.ExpectAfxMessageBox(
        AllOf(HasSubstr(orphans + " has problems that saving the card would "
                                  "change:\nposition 5: a further block that no save "
                                  "reaches\nposition 6:"),
              Not(HasSubstr("check byte"))));
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
    EXPECT_EQ(dlg.m_pCard1->CountLiveRecords(), 1);

    // A clean card, or one whose only fault a save keeps (a wrong check byte), opens silently.
    const std::string clean = dir.File("clean.mcd");
    WriteBytes(clean, CardBuilder().Chain({0, 1}, NumberedSave(1)).Image());
    Open(clean);
}

TEST_F(CheckInWindow, TheReportComesFromThePopupAndFromCtrlK) {
    const std::string clean = dir.File("clean.mcd");
    WriteBytes(clean, CardBuilder().Chain({0, 1}, NumberedSave(1)).Image());
    dlg.SendMessage(WM_COMMAND, 1, ID_CHECK_CARD); // no card: nothing
    Open(clean);
    host.ExpectMessageBox(clean + ": no problems found.", "Check Card", MB_OK | MB_ICONINFORMATION);
    dlg.SendMessage(WM_COMMAND, 1, ID_CHECK_CARD);

    const std::string bad = dir.File("bad.gme");
    WriteBytes(bad, CardBuilder().Save(0, NumberedSave(1)).File(kFormatGME));
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
    // Only what every save rebuilds anyway (the DexDrive header) and what a save keeps (check
    // byte, size field): no warning.
    Open(bad);
    host.ExpectMessageBox(AllOf(HasSubstr("DexDrive header"), HasSubstr("position 0: check byte")),
                          "Check Card", MB_OK | MB_ICONINFORMATION);
    dlg.SendMessage(WM_COMMAND, 0, ID_CHECK_CARD);
}

} // namespace
