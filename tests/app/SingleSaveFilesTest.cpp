// Export, Import and Save Icon from the save list's popup menu, driven as the user drives them:
// a click on an entry, a right click, a menu item, the file dialog.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "card/ByteAccess.h"
#include "cardfile/SingleSave.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::Bytes;
using testsupport::CardBuilder;
using testsupport::LiveTitles;
using testsupport::NumberedSave;
using testsupport::ReadBytes;
using testsupport::SaveSpec;
using testsupport::ScriptedHost;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

const std::string kFull = "另一个记忆卡已满";
const std::string kSame = "另一记忆卡已存在同样记录!";
const std::string kExportFilter = "Single Save (*.mcs) |*.mcs|";
const std::string kImportFilter = "Single Saves|*.mcs;*.psv;*.mcb;*.bin|All Files (*.*) |*.*|";
const std::string kIconFilter = "PNG Image (*.png) |*.png|";

// ALPHA in one block, BRAVO over two, CHARLIE in one: a card file as a console leaves it, with
// the console's names in the frames.
SaveSpec Named(const std::string& code, const std::string& id, const std::string& title, int i) {
    SaveSpec s = NumberedSave(i);
    s.productCode = code;
    s.saveId = id;
    s.title = title;
    return s;
}
const SaveSpec kAlpha = Named("SLUS-01040", "VAG1", "ALPHA", 1);
const SaveSpec kBravo = Named("SCES-02380", "GAME", "BRAVO", 2);
const SaveSpec kCharlie = Named("SLPS-00093", "", "CHARLIE", 3);

Bytes ThreeSaves() {
    return CardBuilder()
        .Save(0, kAlpha)
        .Chain({1, 2}, kBravo)
        .Save(3, kCharlie)
        .Poke(cardlayout::DirFrameOffset(1) + cardlayout::kRegionOffset, {'B', 'E'})
        .File(kFormatMCD);
}

class SingleSaveFiles : public testing::Test {
protected:
    SingleSaveFiles() { host.Start(dlg); }

    // The card of ThreeSaves() opened in MemCard1, entry nFocus clicked.
    CMemCard& OpenThree(int nFocus) {
        WriteBytes(dir.File("card.mcd"), ThreeSaves());
        CMemCard& card = testsupport::OpenInCurrentSlot(dlg, dir.File("card.mcd"), kFormatMCD);
        List().ClickItem(nFocus);
        return card;
    }

    // The popup menu over list 1, item nCommand to be chosen when it comes up; the prompts
    // the command brings are expected after it.
    void ExpectMenu(int nCommand) { host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0).Choose(nCommand); }
    void RightClick() { dlg.SendMessage(WM_NOTIFY, NM_RCLICK, IDC_LIST1); }

    void ExpectReplaceQuestion(const std::string& path, int nAnswer) {
        host.ExpectMessageBox(path + " already exists.\nDo you want to replace it?", "Save File",
                              MB_YESNO | MB_ICONEXCLAMATION)
            .Answer(nAnswer);
    }

    testsupport::FakeListView& List() { return host.ListView(IDC_LIST1); }

    testsupport::TempDir dir;
    ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST_F(SingleSaveFiles, ExportWritesTheFocusedSaveAndAsksBeforeReplacingAFile) {
    const CMemCard& card = OpenThree(1);
    const CMemRecord& bravo = *card.LiveRecord(1);
    ASSERT_EQ(bravo.BlockCount(), 2);

    // The name offered is the console's; the one typed gets the extension.
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog()
        .WithFileName("BESCES-02380GAME.mcs")
        .WithFilter(kExportFilter)
        .WithDefExt("mcs")
        .WithFlags(OFN_HIDEREADONLY)
        .AnswerPath(dir.File("bravo"));
    RightClick();
    host.VerifyScriptDone();
    const std::string path = dir.File("bravo.mcs");
    EXPECT_EQ(ReadBytes(path), McsBytes(bravo));
    const auto back = ReadSingleSave(path);
    EXPECT_EQ(back->m_strTitle, "BRAVO");
    EXPECT_EQ(back->BlockCount(), 2);

    // Another save over it: not without a yes.
    List().ClickItem(0);
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog().WithFileName("SLUS-01040VAG1.mcs").AnswerPath(path);
    ExpectReplaceQuestion(path, IDNO);
    RightClick();
    host.VerifyScriptDone();
    EXPECT_EQ(ReadBytes(path), McsBytes(bravo));
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog().AnswerPath(path);
    ExpectReplaceQuestion(path, IDYES);
    RightClick();
    host.VerifyScriptDone();
    EXPECT_EQ(ReadBytes(path), McsBytes(*card.LiveRecord(0)));

    // A cancelled dialog writes nothing, and the card never changes.
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog().Cancel();
    RightClick();
    host.VerifyScriptDone();
    EXPECT_THAT(dir.List(), ElementsAre("bravo.mcs", "card.mcd"));
    EXPECT_EQ(card.m_bModified, 0);
    EXPECT_EQ(ReadBytes(dir.File("card.mcd")), ThreeSaves());
}

TEST_F(SingleSaveFiles, AnImportedSaveJoinsTheCurrentCardAsACopiedOneDoes) {
    // BRAVO exported from one card, then imported into another that lacks it.
    OpenThree(1);
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog().AnswerPath(dir.File("bravo.mcs"));
    RightClick();
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
    WriteBytes(dir.File("other.mcd"), CardBuilder().Save(0, NumberedSave(7)).File(kFormatMCD));
    CMemCard& other = testsupport::OpenInCurrentSlot(dlg, dir.File("other.mcd"), kFormatMCD);
    auto& list2 = host.ListView(IDC_LIST2);
    list2.ClickItem(0);

    // The popup belongs to list 1; its command acts on the current slot.
    host.ExpectOpenDialog()
        .WithFilter(kImportFilter)
        .WithFlags(OFN_HIDEREADONLY)
        .AnswerPath(dir.File("bravo.mcs"));
    dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_IMPORT);
    host.VerifyScriptDone();

    EXPECT_THAT(list2.ItemTexts(), ElementsAre("SAVE 07", "BRAVO"));
    EXPECT_EQ(LiveTitles(other), list2.ItemTexts());
    EXPECT_EQ(other.m_bModified, 1);
    const CMemRecord& copy = *other.LiveRecord(1);
    const CMemRecord& source = *dlg.m_pCard1->LiveRecord(1);
    ASSERT_EQ(copy.BlockCount(), 2);
    EXPECT_EQ(copy.BlockData(1), source.BlockData(1));
    const HIMAGELIST images = list2.GetImageList(LVSIL_SMALL);
    ASSERT_TRUE(images);
    const int nImage = list2.GetItemImage(1);
    ASSERT_GE(nImage, 0);
    ASSERT_LT(nImage, static_cast<int>(images->images.size()));
    EXPECT_EQ(images->images[static_cast<std::size_t>(nImage)], *source.m_pIcon1);

    // Written back, the card holds it with both blocks.
    other.SaveFile(dir.File("other.mcd"), kFormatMCD);
    const auto reread = testsupport::LoadCard(dir.File("other.mcd"), kFormatMCD);
    ASSERT_EQ(reread->CountLiveRecords(), 2);
    EXPECT_EQ(reread->LiveRecord(1)->m_strTitle, "BRAVO");
    EXPECT_EQ(reread->LiveRecord(1)->BlockData(1), source.BlockData(1));
}

TEST_F(SingleSaveFiles, ImportRefusesWithCopysMessagesAndAFileErrorChangesNothing) {
    const CMemCard& card = OpenThree(0);
    ExpectMenu(ID_POPUP_EXPORT);
    host.ExpectSaveDialog().AnswerPath(dir.File("alpha.mcs"));
    RightClick();
    WriteBytes(dir.File("broken.mcs"), Bytes(300));

    // The same save: asked for the file first, then refused.
    ExpectMenu(ID_POPUP_IMPORT);
    host.ExpectOpenDialog().AnswerPath(dir.File("alpha.mcs"));
    host.ExpectAfxMessageBox(kSame).WithType(MB_OK);
    RightClick();
    host.VerifyScriptDone();
    // A file that holds no save: the box names it and says why.
    ExpectMenu(ID_POPUP_IMPORT);
    host.ExpectOpenDialog().AnswerPath(dir.File("broken.mcs"));
    host.ExpectAfxMessageBox(HasSubstr("Cannot import a save from " + dir.File("broken.mcs")));
    RightClick();
    host.VerifyScriptDone();
    ExpectMenu(ID_POPUP_IMPORT);
    host.ExpectOpenDialog().Cancel();
    RightClick();
    host.VerifyScriptDone();
    EXPECT_THAT(List().ItemTexts(), ElementsAre("ALPHA", "BRAVO", "CHARLIE"));
    EXPECT_EQ(card.CountLiveRecords(), 3);
    EXPECT_EQ(card.m_bModified, 0);

    // A full card says so before any file is asked for.
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
    CardBuilder full;
    for (int p = 0; p < 15; ++p) {
        full.Save(p, NumberedSave(20 + p));
    }
    WriteBytes(dir.File("full.mcd"), full.File(kFormatMCD));
    const CMemCard& fullCard =
        testsupport::OpenInCurrentSlot(dlg, dir.File("full.mcd"), kFormatMCD);
    host.ExpectAfxMessageBox(kFull).WithType(MB_OK);
    dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_IMPORT);
    host.VerifyScriptDone();
    EXPECT_EQ(fullCard.CountLiveRecords(), 15);
    EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), 15);
    EXPECT_EQ(fullCard.m_bModified, 0);
}

// A .mcs file whose size field names fewer blocks than it holds: Import takes every block, and
// the card written and read again still holds them; one that cannot say which blocks are the
// save is refused by a box naming the file.
TEST_F(SingleSaveFiles, ImportOfAFileWhoseSizeNamesTooFewBlocksKeepsThemAllOrRefuses) {
    CMemCard& card = OpenThree(0);
    const auto mcs = [](std::uint16_t link) {
        const auto parts = testsupport::MakeChain(NumberedSave(8), {0, 1, 2});
        cardlayout::Frame first = parts[0].frame;
        WriteU32le(first, cardlayout::kSaveSizeOffset, cardlayout::kBlockSize);
        WriteU16le(first, cardlayout::kNextBlockOffset, link);
        first[cardlayout::kChecksumOffset] = testsupport::CheckByte(first);
        Bytes file(first.begin(), first.end());
        for (const auto& part : parts) {
            file.insert(file.end(), part.block.begin(), part.block.end());
        }
        return file;
    };
    WriteBytes(dir.File("linked.mcs"), mcs(1));
    WriteBytes(dir.File("ends.mcs"), mcs(0xFFFF));

    ExpectMenu(ID_POPUP_IMPORT);
    host.ExpectOpenDialog().AnswerPath(dir.File("ends.mcs"));
    host.ExpectAfxMessageBox(HasSubstr("Cannot import a save from " + dir.File("ends.mcs")));
    RightClick();
    ExpectMenu(ID_POPUP_IMPORT);
    host.ExpectOpenDialog().AnswerPath(dir.File("linked.mcs"));
    RightClick();
    host.VerifyScriptDone();
    ASSERT_EQ(card.CountLiveRecords(), 4);
    EXPECT_EQ(card.LiveRecord(3)->BlockCount(), 3);

    card.SaveFile(dir.File("card.mcd"), kFormatMCD);
    const auto reread = testsupport::LoadCard(dir.File("card.mcd"), kFormatMCD);
    ASSERT_EQ(reread->CountLiveRecords(), 4);
    const CMemRecord& save = *reread->LiveRecord(3);
    ASSERT_EQ(save.BlockCount(), 3);
    const Bytes file = ReadBytes(dir.File("linked.mcs"));
    for (int i = 0; i < 3; ++i) {
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(cardlayout::kFrameSize +
                                                                   cardlayout::kBlockSize * i);
        EXPECT_TRUE(std::equal(save.BlockData(i).begin(), save.BlockData(i).end(), at)) << i;
    }
}

TEST_F(SingleSaveFiles, SaveIconWritesTheHostsPngOfTheDecodedIcon) {
    const CMemCard& card = OpenThree(2);
    ExpectMenu(ID_POPUP_SAVEICON);
    host.ExpectSaveDialog()
        .WithFileName("SLPS-00093.png")
        .WithFilter(kIconFilter)
        .WithDefExt("png")
        .WithFlags(OFN_HIDEREADONLY)
        .AnswerPath(dir.File("charlie"));
    RightClick();
    host.VerifyScriptDone();

    // A one-frame icon (the flag built saves carry) at one file pixel per icon pixel.
    ASSERT_EQ(host.EncodedPictures().size(), 1u);
    const CBitmap& picture = host.EncodedPictures()[0];
    EXPECT_EQ(picture, *card.LiveRecord(2)->m_pIcon1);
    EXPECT_EQ(ReadBytes(dir.File("charlie.png")),
              testsupport::ScriptedPng(picture, host.EncodedAlphas()[0]));

    ExpectMenu(ID_POPUP_SAVEICON);
    host.ExpectSaveDialog().AnswerPath(dir.File("charlie.png"));
    ExpectReplaceQuestion(dir.File("charlie.png"), IDNO);
    RightClick();
    host.VerifyScriptDone();
    EXPECT_EQ(host.EncodedPictures().size(), 1u) << "nothing encoded for a file not written";
}

TEST_F(SingleSaveFiles, WithoutAFocusedSaveOrACardTheCommandsDoNothing) {
    // The host fails the test on any prompt.
    for (const int nCommand : {ID_POPUP_EXPORT, ID_POPUP_IMPORT, ID_POPUP_SAVEICON}) {
        SCOPED_TRACE(nCommand);
        dlg.SendMessage(WM_COMMAND, 0, nCommand);
    }
    OpenThree(0);
    List().SetFocusedItem(-1);
    for (const int nCommand : {ID_POPUP_EXPORT, ID_POPUP_SAVEICON}) {
        SCOPED_TRACE(nCommand);
        dlg.SendMessage(WM_COMMAND, 0, nCommand);
    }
    EXPECT_TRUE(host.EncodedPictures().empty());
    EXPECT_THAT(dir.List(), ElementsAre("card.mcd"));
}

} // namespace
