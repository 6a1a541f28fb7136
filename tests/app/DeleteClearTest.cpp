// Delete and Clear on the current slot's card.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::CardWithSaves;
using testsupport::LiveTitles;
using testsupport::PutInCurrentSlot;
using testsupport::ScriptedHost;

// Every test gets its own dialog and host, and acts through the same messages that the buttons
// send. Most tests then compare the list rows with the card's records, which Delete and Clear
// treat differently.
class DeleteClear : public testing::Test {
protected:
    // Both members exist by the time the constructor body runs, so each test starts with a running
    // dialog.
    DeleteClear() { host.Start(dlg); }

    // SendMessage takes the notification code first and the control id second here, not the two
    // packed into one WPARAM as in Win32.
    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    CMemCard& PutThree() {
        return PutInCurrentSlot(
            dlg, CardWithSaves({"ALPHA", "BRAVO", "CHARLIE"}, kFormatMCD, "/cards/three.mcd"));
    }

    testsupport::FakeListView& List1() { return host.ListView(IDC_LIST1); }

    // Declared before dlg, so it is built first and destroyed last: the dialog never outlives its
    // host.
    ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST_F(DeleteClear, DeleteTakesTheFocusedEntryNotTheSelectedOne) {
    CMemCard& card = PutThree();
    // Selection and focus sit on different rows so the result tells them apart: going by selection
    // would leave BRAVO and CHARLIE.
    List1().SetSelectedItem(0);
    List1().SetFocusedItem(2);
    Click(IDC_DELETE);

    EXPECT_THAT(List1().ItemTexts(), ElementsAre("ALPHA", "BRAVO"));
    EXPECT_EQ(LiveTitles(card), List1().ItemTexts());
    // An assertion rather than an expectation, because the next lines index record 2.
    ASSERT_EQ(card.m_records.size(), 3u) << "records are marked, never removed";
    EXPECT_EQ(card.m_records[2]->m_bDeleted, 1);
    EXPECT_EQ(card.m_records[2]->m_bChanged, 1);
    EXPECT_EQ(card.m_bModified, 1);
    EXPECT_THAT(host.Events(), IsEmpty()) << "Delete asks nothing";
}

TEST_F(DeleteClear, AfterDeletingEntryZeroEntryZeroIsTheNextSave) {
    CMemCard& card = PutThree();
    List1().ClickItem(0);
    Click(IDC_DELETE);
    // Row 0 is now BRAVO, but BRAVO is still record 1, since ALPHA's marked record keeps its
    // place. Using the row number directly as a record index would hit ALPHA again and leave BRAVO
    // live.
    List1().ClickItem(0);
    Click(IDC_DELETE);
    EXPECT_THAT(List1().ItemTexts(), ElementsAre("CHARLIE"));
    EXPECT_THAT(LiveTitles(card), ElementsAre("CHARLIE"));

    // The last entry too: an empty list, every record kept and marked.
    List1().ClickItem(0);
    Click(IDC_DELETE);
    EXPECT_EQ(List1().GetItemCount(), 0);
    EXPECT_EQ(card.m_records.size(), 3u);
    EXPECT_EQ(card.CountLiveRecords(), 0);
}

TEST_F(DeleteClear, DeleteWithNoFocusedEntryMarksNothingButTheCardAsModified) {
    CMemCard& card = PutThree();
    List1().SetSelectedItem(1); // selected only
    Click(IDC_DELETE);
    EXPECT_EQ(List1().GetItemCount(), 3);
    EXPECT_EQ(card.CountLiveRecords(), 3);
    // Record 1 belongs to the selected row, so it would be the one changed if Delete fell back on
    // the selection.
    EXPECT_EQ(card.m_records[1]->m_bChanged, 0);
    EXPECT_EQ(card.m_bModified, 1);

    // So closing the card asks about it.
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL)
        .Answer(IDCANCEL);
    dlg.CloseCurrentCard();
}

TEST_F(DeleteClear, NeitherCommandTouchesAnEmptyList) {
    CMemCard& card = PutInCurrentSlot(dlg, std::make_unique<CMemCard>());
    for (const int nId : {IDC_DELETE, IDC_CLEAR}) {
        Click(nId);
    }
    // Unlike Delete on a filled list without focus, which sets this flag, a list with no rows
    // leaves it at 0.
    EXPECT_EQ(card.m_bModified, 0);
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1) << "an empty list stays current";
}

TEST_F(DeleteClear, ClearEmptiesTheListForgetsItAndMarksEveryRecord) {
    CMemCard& card = PutThree();
    card.DeleteRecord(1); // marked before: marked again, and changed
    // DeleteRecord works on the card alone, so the row is removed by hand. The list now shows
    // ALPHA and CHARLIE against three records.
    List1().DeleteItem(1);
    List1().ClickItem(0);
    const int nImages = dlg.m_imgList1.GetImageCount();

    Click(IDC_CLEAR);

    EXPECT_EQ(List1().GetItemCount(), 0);
    EXPECT_EQ(dlg.m_pCurList, nullptr);
    EXPECT_EQ(dlg.m_pCurCard, &card) << "the card stays in its slot";
    ASSERT_EQ(card.m_records.size(), 3u);
    // BRAVO had no row when Clear ran, so this holds only if Clear walks the records and not the
    // rows.
    for (const auto& rec : card.m_records) {
        EXPECT_EQ(rec->m_bDeleted, 1);
        EXPECT_EQ(rec->m_bChanged, 1);
    }
    EXPECT_EQ(card.m_bModified, 1);
    EXPECT_EQ(card.m_strFileName, "/cards/three.mcd");
    EXPECT_EQ(dlg.m_imgList1.GetImageCount(), nImages);
}

TEST_F(DeleteClear, AfterClearNoCommandActsUntilASlotSwitch) {
    CMemCard& card1 = PutThree();
    // MemCard2 is filled before the Clear because a slot switch makes a list current again, which
    // would end the state under test.
    Click(IDC_MEMCARD2);
    PutInCurrentSlot(dlg, CardWithSaves({"DELTA"}));
    Click(IDC_MEMCARD1);
    Click(IDC_CLEAR);

    // With a save selected in MemCard2's (hidden) list, every command still finds no current
    // list and ends at its first step.
    host.ListView(IDC_LIST2).ClickItem(0);
    for (const int nId : {IDC_COPY, IDC_MOVE, IDC_DELETE, IDC_CLEAR}) {
        Click(nId);
    }
    for (const int nList : {IDC_LIST1, IDC_LIST2}) {
        dlg.SendMessage(WM_NOTIFY, NM_DBLCLK, nList);
    }
    EXPECT_THAT(host.Events(), IsEmpty());
    EXPECT_EQ(dlg.m_pCurList, nullptr);
    EXPECT_EQ(dlg.m_pCard2->m_records.size(), 1u);

    // From MemCard2, saves can go onto the cleared card; back on MemCard1, its list is current.
    Click(IDC_MEMCARD2);
    // No new click is needed: DELTA, clicked above while its list was hidden, is what Copy takes.
    Click(IDC_COPY);
    EXPECT_THAT(LiveTitles(card1), ElementsAre("DELTA"));
    Click(IDC_MEMCARD1);
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
    EXPECT_THAT(List1().ItemTexts(), ElementsAre("DELTA"));
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "1");
}

// A cleared card written back into its image file leaves all 15 positions free, whatever the
// container.
class ClearAndWrite : public DeleteClear, public testing::WithParamInterface<CardFormat> {};

// Three saves fill positions 0 to 4, the middle one chained over 1, 2 and 3, so the blocks that
// continue a save must be freed as well as its first.
TEST_P(ClearAndWrite, LeavesFifteenFreeFramesAndZeroBlocks) {
    const CardFormat format = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.File("card." + FormatName(format));
    testsupport::WriteBytes(path, testsupport::CardBuilder()
                                      .Save(0, testsupport::NumberedSave(1))
                                      .Chain({1, 2, 3}, testsupport::NumberedSave(2))
                                      .Save(4, testsupport::NumberedSave(3))
                                      .File(format));
    testsupport::OpenInCurrentSlot(dlg, path, format);
    Click(IDC_CLEAR);
    // Both answers are queued before the close that uses them. The dialog returns the path the
    // card was opened from, so the image is overwritten.
    host.ExpectMessageBox("Do you want to save 1st Card?", "Save File", MB_OKCANCEL).Answer(IDOK);
    host.ExpectSaveDialog().AnswerPath(path);
    dlg.CloseCurrentCard();

    const testsupport::Bytes file = testsupport::ReadBytes(path);
    const cardlayout::Block zero{};
    for (int p = 0; p < cardlayout::kSlotCount; ++p) {
        SCOPED_TRACE(p);
        const auto frame =
            file.begin() + static_cast<std::ptrdiff_t>(testsupport::FrameAt(format, p));
        const auto block =
            file.begin() + static_cast<std::ptrdiff_t>(testsupport::BlockAt(format, p));
        // The three-argument std::equal reads a whole block from the file without checking its
        // end, so a short file must stop the test here.
        ASSERT_LE(testsupport::BlockAt(format, p) + cardlayout::kBlockSize, file.size());
        EXPECT_TRUE(
            std::equal(cardlayout::kFreeFrame.begin(), cardlayout::kFreeFrame.end(), frame));
        EXPECT_TRUE(std::equal(zero.begin(), zero.end(), block));
    }
    // Loading afresh gives no records at all, whereas the cleared card in memory keeps its marked
    // ones.
    EXPECT_EQ(testsupport::LoadCard(path, format)->m_records.size(), 0u);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds what FormatName returns.
INSTANTIATE_TEST_SUITE_P(ImageContainers, ClearAndWrite,
                         testing::ValuesIn(testsupport::ImageFormats()),
                         [](const auto& tc) { return FormatName(tc.param); });

} // namespace
