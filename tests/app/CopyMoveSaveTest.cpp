// Copy and Move between the two slots, driven as the user drives them: a click on an entry, a
// click on a button, a double click in a list.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "card/ByteAccess.h"
#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::LiveTitles;
using testsupport::NumberedSave;
using testsupport::PutInCurrentSlot;
using testsupport::SaveSpec;
using testsupport::ScriptedHost;

const std::string kNoFile1 = "MemCard1 has no file!";
const std::string kNoFile2 = "MemCard2 has no file!";
// Says that the other memory card is full.
const std::string kFull = "另一个记忆卡已满";
// Says that the other memory card already has the same record.
const std::string kSame = "另一记忆卡已存在同样记录!";

// A save with a code, a title and an icon of its own: a grey of its own in every colour.
SaveSpec DistinctSave(int i) {
    SaveSpec s = NumberedSave(i);
    // 0x0421 is one step in each of the three five-bit colour channels. Save 1 gets 2 * 0x0421 =
    // 0x0842, level 2 in each, and save 5 gets level 6, so no two of the saves below share an
    // icon. The channels stay apart up to i = 30, which gives 0x7FFF.
    s.clut.fill(static_cast<std::uint16_t>(0x0421 * (i + 1)));
    return s;
}
const SaveSpec kAlpha = DistinctSave(1);
const SaveSpec kBravo = DistinctSave(2);
const SaveSpec kCharlie = DistinctSave(3);
const SaveSpec kDelta = DistinctSave(4);
const SaveSpec kEcho = DistinctSave(5);

const std::vector<CardFormat> kImageFormats = testsupport::ImageFormats();

// A save over nBlocks blocks as the loader leaves it: first block decoded, the others carried.
std::unique_ptr<CMemRecord> SaveRecord(const SaveSpec& s, int nBlocks, int nSlot) {
    // The blocks take positions 0 to nBlocks - 1, whatever nSlot is. The first frame and block are
    // put in place before Decode, which works on them, and the rest follow through AddBlock in
    // chain order: five blocks mean one decoded and four added.
    std::vector<int> positions(static_cast<std::size_t>(nBlocks));
    std::iota(positions.begin(), positions.end(), 0);
    const auto parts = testsupport::MakeChain(s, positions);
    auto rec = std::make_unique<CMemRecord>();
    rec->m_frame = parts[0].frame;
    rec->m_block = parts[0].block;
    rec->Decode(nSlot);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        rec->AddBlock(parts[i].frame, parts[i].block, positions[i]);
    }
    return rec;
}

// A card built in code, save by save.
class TestCard {
public:
    explicit TestCard(CardFormat format = kFormatMCD) : m_card(std::make_unique<CMemCard>()) {
        m_card->m_nFormat = format;
    }
    TestCard& Save(const SaveSpec& s, int nBlocks = 1) {
        // The slot is the number of records so far, so the saves count up from 0 in the order they
        // are added.
        const int nSlot = static_cast<int>(m_card->m_records.size());
        m_card->m_records.push_back(SaveRecord(s, nBlocks, nSlot));
        return *this;
    }
    TestCard& Deleted(const SaveSpec& s, int nBlocks = 1) {
        // Added like a live save and then marked, so it keeps its place among the records and
        // takes up a slot number.
        Save(s, nBlocks);
        m_card->m_records.back()->m_bDeleted = 1;
        return *this;
    }
    // n one-block saves that match none of the saves tests copy.
    TestCard& Others(int n) {
        for (int i = 0; i < n; ++i) {
            // The number grows with the card: on an empty one the saves are 50, 51 and so on,
            // after one save they start at 51. They differ from each other and from saves 1 to 5,
            // so none is taken for the same save as one being copied.
            Save(NumberedSave(50 + static_cast<int>(m_card->m_records.size())));
        }
        return *this;
    }
    // Ends the building: sets the count, selects the first record and gives the card away. The
    // TestCard holds no card afterwards, so this has to be the last call on it.
    std::unique_ptr<CMemCard> Take() {
        m_card->m_nCount = static_cast<int>(m_card->m_records.size());
        m_card->SelectRecord(0);
        return std::move(m_card);
    }

private:
    std::unique_ptr<CMemCard> m_card;
};

// What a save shows of itself in a list and on a card: everything a transfer must carry.
void ExpectSameSave(const CMemRecord& copy, const CMemRecord& src) {
    EXPECT_EQ(copy.m_strTitle, src.m_strTitle);
    EXPECT_EQ(copy.m_strProductCode, src.m_strProductCode);
    EXPECT_EQ(copy.m_strSaveId, src.m_strSaveId);
    ASSERT_EQ(copy.BlockCount(), src.BlockCount());
    for (int i = 0; i < src.BlockCount(); ++i) {
        EXPECT_EQ(copy.BlockFrame(i), src.BlockFrame(i)) << "block " << i;
        EXPECT_EQ(copy.BlockData(i), src.BlockData(i)) << "block " << i;
    }
    ASSERT_NE(copy.m_pIcon1, nullptr);
    // First the pointers must differ, then the pixels must agree: a copy sharing the source's
    // bitmap would pass the second check alone.
    EXPECT_NE(copy.m_pIcon1, src.m_pIcon1) << "a copy has icons of its own";
    EXPECT_EQ(*copy.m_pIcon1, *src.m_pIcon1);
}

// One window for a whole test, with helpers that name a slot as 0 or 1. Tests that need a fresh
// window for each of their cases build their own host and dialog inside the loop instead of using
// this fixture.
class Transfer : public testing::Test {
protected:
    Transfer() { host.Start(dlg); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }
    void SwitchTo(int nSlot) { Click(nSlot == 0 ? IDC_MEMCARD1 : IDC_MEMCARD2); }

    // Puts a card into a slot and leaves that slot current.
    CMemCard& Put(int nSlot, std::unique_ptr<CMemCard> card) {
        // The switch comes first because PutInCurrentSlot fills whichever slot is current.
        SwitchTo(nSlot);
        return PutInCurrentSlot(dlg, std::move(card));
    }

    // Three saves with icons of their own in MemCard1, two in MemCard2; MemCard1 current.
    void PutTwoCards() {
        // The second slot is filled first, so that filling the first leaves MemCard1 current,
        // where the tests begin.
        Put(1, TestCard().Save(kDelta).Save(kEcho).Take());
        Put(0, TestCard().Save(kAlpha).Save(kBravo).Save(kCharlie).Take());
    }

    // The slot must hold a card, as the pointer is followed without a look.
    CMemCard& Card(int nSlot) { return *(nSlot == 0 ? dlg.m_pCard1 : dlg.m_pCard2); }
    testsupport::FakeListView& List(int nSlot) {
        return host.ListView(nSlot == 0 ? IDC_LIST1 : IDC_LIST2);
    }

    static std::vector<COLORREF> Pixels(const CBitmap& icon) {
        return {icon.Pixels().begin(), icon.Pixels().end()};
    }

    // The icon of entry i of a slot's list, as the list shows it.
    std::vector<COLORREF> ShownIcon(int nSlot, int i) {
        // Goes from the entry to its image number and from there to the pixels, so a wrong number
        // shows as a wrong picture. A missing image list or a number out of range gives an empty
        // result, which fails a comparison with a real icon instead of reading out of bounds.
        const HIMAGELIST images = List(nSlot).GetImageList(LVSIL_SMALL);
        const int nImage = List(nSlot).GetItemImage(i);
        if (!images || nImage < 0 || nImage >= static_cast<int>(images->images.size())) {
            return {};
        }
        return Pixels(images->images[static_cast<std::size_t>(nImage)]);
    }

    ScriptedHost host;
    CQuillboxDlg dlg;
};

// ---- The checks, in their order.

struct Command {
    const char* name;
    UINT message;
    int nCode;
    int nId;
};
// Four ways for the user to start a transfer. Running one check over the whole table shows that
// they share the same rules.
constexpr Command kCopyCommands[] = {
    {"Copy", WM_COMMAND, BN_CLICKED, IDC_COPY},
    {"Move", WM_COMMAND, BN_CLICKED, IDC_MOVE},
    {"double click in list 1", WM_NOTIFY, NM_DBLCLK, IDC_LIST1},
    {"double click in list 2", WM_NOTIFY, NM_DBLCLK, IDC_LIST2},
};

TEST(TransferChecks, TheOtherSlotIsAskedForBeforeTheSelection) {
    for (const Command& c : kCopyCommands) {
        // The current slot decides which card is missing, not the list named in the message: from
        // slot 1 a double click in list 2 also asks for MemCard2.
        for (const int nSlot : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " from slot " + std::to_string(nSlot + 1));
            ScriptedHost host;
            CQuillboxDlg dlg;
            host.Start(dlg);
            dlg.SwitchSlot(nSlot);
            CMemCard& card = PutInCurrentSlot(dlg, testsupport::CardWithSaves({"ALPHA", "BRAVO"}));
            // Nothing is selected: the missing card is still named.
            host.ExpectAfxMessageBox(nSlot == 0 ? kNoFile2 : kNoFile1).WithType(MB_OK);
            dlg.SendMessage(c.message, c.nCode, c.nId);
            host.VerifyScriptDone();
            EXPECT_EQ(dlg.m_pCurList->GetItemCount(), 2);
            EXPECT_EQ(card.CountLiveRecords(), 2);
            EXPECT_EQ(card.m_bModified, 0);
        }
    }
}

// The second slot is empty throughout, so a check of the other slot that came before the check of
// the source would show its message here.
TEST_F(Transfer, NothingToStartFromEndsSilentlyEvenWithTheOtherSlotEmpty) {
    // An empty list, a list without a card, no current list: no message at all.
    PutInCurrentSlot(dlg, std::make_unique<CMemCard>());
    for (const Command& c : kCopyCommands) {
        SCOPED_TRACE(c.name);
        dlg.SendMessage(c.message, c.nCode, c.nId);
    }
    dlg.DiscardCurrentCard();
    // An entry with no card behind it: the list alone looks ready for a transfer, so the missing
    // card has to be noticed as well.
    List(0).InsertItem(0, "STRAY", 0);
    for (const Command& c : kCopyCommands) {
        SCOPED_TRACE(c.name);
        dlg.SendMessage(c.message, c.nCode, c.nId);
    }
    // The last state has no current list at all, which the handlers must notice before they ask it
    // for a selection.
    dlg.m_pCurList = nullptr;
    for (const Command& c : kCopyCommands) {
        SCOPED_TRACE(c.name);
        dlg.SendMessage(c.message, c.nCode, c.nId);
    }
    // One look at the end covers the twelve attempts, four commands in three states, as events add
    // up over the test.
    EXPECT_THAT(host.Events(), IsEmpty());
}

TEST(TransferChecks, AFullImageTargetIsToldBeforeTheSelectionAndALibraryIsNeverFull) {
    for (const CardFormat format : kAllCardFormats) {
        SCOPED_TRACE(FormatName(format));
        ScriptedHost host;
        CQuillboxDlg dlg;
        host.Start(dlg);
        dlg.SwitchSlot(1);
        // 15 blocks in 11 saves: the blocks count, not the entries.
        CMemCard& target =
            PutInCurrentSlot(dlg, TestCard(format).Save(kDelta, 5).Others(10).Take());
        // The slot with the source is made current last, since a transfer goes from the current
        // slot to the other one.
        dlg.SwitchSlot(0);
        PutInCurrentSlot(dlg, TestCard().Save(kAlpha).Take());

        // An image container holds 15 blocks, and 5 + 10 fills it with 11 saves. A library has no
        // such limit.
        const bool bImage = GetCardFormatInfo(format).isImage;
        if (bImage) {
            host.ExpectAfxMessageBox(kFull).WithType(MB_OK);
        }
        // The full image reports itself although no save is chosen; for the library this click
        // ends without a message.
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_COPY); // nothing selected
        host.VerifyScriptDone();

        host.ListView(IDC_LIST1).ClickItem(0);
        if (bImage) {
            host.ExpectAfxMessageBox(kFull);
        }
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_COPY);
        host.VerifyScriptDone();
        // The library goes from 11 saves to 12 with the one copy after the selection; the image
        // keeps its 11 and stays unmodified.
        EXPECT_EQ(target.CountLiveRecords(), bImage ? 11 : 12);
        EXPECT_EQ(host.ListView(IDC_LIST2).GetItemCount(), bImage ? 11 : 12);
        EXPECT_EQ(target.m_bModified, bImage ? 0 : 1);
    }
}

TEST_F(Transfer, AMemoryLibraryTargetTakesASixteenthSave) {
    // Fifteen one-block saves would fill an image card. The copy below makes sixteen and the move
    // seventeen.
    CMemCard& target = Put(1, TestCard(kFormatMLB).Others(15).Take());
    Put(0, TestCard().Save(kAlpha).Save(kBravo).Take());
    List(0).ClickItem(0);
    Click(IDC_COPY);
    // Copy leaves ALPHA in its list, so BRAVO is still entry 1.
    List(0).ClickItem(1);
    Click(IDC_MOVE);
    EXPECT_EQ(target.CountLiveRecords(), 17);
    EXPECT_EQ(target.CountLiveBlocks(), 17);
    EXPECT_EQ(List(1).GetItemCount(), 17);
    EXPECT_EQ(List(1).GetItemText(16), kBravo.title);
}

TEST_F(Transfer, SavesMarkedDeletedTakeNoRoomOnTheTarget) {
    // 14 blocks in use beside a deleted save of three: a one-block save still fits.
    CMemCard& target = Put(1, TestCard().Others(14).Deleted(kDelta, 3).Take());
    // The 14 other saves are entries 0 to 13, so entry 14 is the deleted one.
    List(1).DeleteItem(14); // the list of a loaded card shows no deleted save
    Put(0, TestCard().Save(kAlpha).Save(kBravo).Take());
    List(0).ClickItem(0);
    Click(IDC_COPY);
    // 14 + 1 = 15: the three blocks of the deleted save are not counted. Had they been, 17 blocks
    // would have stopped the copy.
    EXPECT_EQ(target.CountLiveBlocks(), 15);

    List(0).ClickItem(1);
    // The same deleted save makes no room either: with 15 live blocks the next save is refused.
    host.ExpectAfxMessageBox(kFull);
    Click(IDC_COPY);
}

TEST_F(Transfer, NoSelectionEndsWithoutAMessageOnceTheTargetCanTakeASave) {
    PutTwoCards();
    List(0).SetFocusedItem(1); // focused, not selected
    // The other slot holds a card with free blocks, so the checks before the selection pass and a
    // message could only come from the selection itself, which must stay silent.
    for (const int nId : {IDC_COPY, IDC_MOVE}) {
        Click(nId);
    }
    EXPECT_THAT(host.Events(), IsEmpty());
    EXPECT_EQ(Card(1).m_records.size(), 2u);
    EXPECT_EQ(Card(0).m_bModified, 0);
    EXPECT_EQ(Card(1).m_bModified, 0);
}

// ---- What a copy is.

TEST_F(Transfer, CopyAppendsAChangedCopyWithItsIconAndLeavesTheCurrentSlotAlone) {
    PutTwoCards();
    List(0).ClickItem(1);
    // Images are added at the end, so the count before the copy is the number the new image gets:
    // the new entry must point at it.
    const int nImagesBefore = dlg.m_imgList2.GetImageCount();

    Click(IDC_COPY);

    EXPECT_THAT(host.Events(), IsEmpty()) << "no message on success";
    CMemCard& target = Card(1);
    ASSERT_EQ(target.m_records.size(), 3u);
    const CMemRecord& copy = *target.m_records[2];
    ExpectSameSave(copy, *Card(0).m_records[1]);
    EXPECT_EQ(copy.m_bChanged, 1);
    EXPECT_EQ(copy.m_bDeleted, 0);
    // The slot is the place in the list, counted from 0, after the two entries that were there.
    EXPECT_EQ(copy.m_nSlot, 2);
    EXPECT_EQ(target.m_bModified, 1);
    EXPECT_THAT(List(1).ItemTexts(), ElementsAre(kDelta.title, kEcho.title, kBravo.title));
    EXPECT_EQ(dlg.m_imgList2.GetImageCount(), nImagesBefore + 1);
    EXPECT_EQ(List(1).GetItemImage(2), nImagesBefore);
    EXPECT_EQ(ShownIcon(1, 2), Pixels(*copy.m_pIcon1));

    // The source card, its list and its selection stay as they were.
    EXPECT_EQ(Card(0).m_bModified, 0);
    EXPECT_EQ(Card(0).CountLiveRecords(), 3);
    EXPECT_EQ(List(0).GetItemCount(), 3);
    EXPECT_EQ(List(0).SelectedItem(), 1);
    EXPECT_EQ(List(0).FocusedItem(), 1);
    EXPECT_EQ(dlg.m_pCurList, &dlg.m_list1);
}

TEST_F(Transfer, ADoubleClickInEitherListCopiesTheSelectedSave) {
    PutTwoCards();
    List(0).ClickItem(0);
    dlg.SendMessage(WM_NOTIFY, NM_DBLCLK, IDC_LIST1);
    SwitchTo(1);
    // Entry 0 of the second list is DELTA, which goes the other way: each double click copies out
    // of the slot that is current at that moment.
    List(1).ClickItem(0);
    dlg.SendMessage(WM_NOTIFY, NM_DBLCLK, IDC_LIST2);
    EXPECT_THAT(LiveTitles(Card(1)), ElementsAre(kDelta.title, kEcho.title, kAlpha.title));
    EXPECT_THAT(LiveTitles(Card(0)),
                ElementsAre(kAlpha.title, kBravo.title, kCharlie.title, kDelta.title));
}

TEST_F(Transfer, ACopyOntoABlankCardGetsAnImageListForItsIcon) {
    // A cancelled Open leaves a card without a file, a list or an image list in the slot.
    SwitchTo(1);
    PutInCurrentSlot(dlg, std::make_unique<CMemCard>());
    // Leaves the dialog without an image list for this slot, so the copy has to make one before it
    // can add the icon.
    dlg.m_imgList2.Detach();
    Put(0, TestCard().Save(kAlpha).Take());
    List(0).ClickItem(0);
    Click(IDC_COPY);
    EXPECT_THAT(List(1).ItemTexts(), ElementsAre(kAlpha.title));
    EXPECT_EQ(ShownIcon(1, 0), Pixels(*Card(0).m_records[0]->m_pIcon1));
}

// ---- The same save.

// The same save is the one with the same file name, product code and save id byte for byte,
// whatever the titles: a console tells saves apart by that name alone.
TEST(TransferChecks, TheSameSaveIsTheOneWithTheSameFileNameWhateverTheTitles) {
    // Differs in title and in data but keeps the code and the id, so it has to be refused; the two
    // below change one part of the name each and have to go through.
    SaveSpec otherTitle = kBravo;
    otherTitle.title = "SAVE 02  PLAYED 3:20";
    otherTitle.dataByte = 0x01;
    SaveSpec otherId = kBravo;
    otherId.saveId = "OTHER-ID";
    SaveSpec otherCase = kBravo;
    otherCase.productCode = "slus-00002"; // byte for byte: case tells codes apart
    struct Case {
        const char* name;
        SaveSpec save;
        bool bRefused;
    };
    const Case cases[] = {
        {"the very save", kBravo, true},
        {"same code and id, another title", otherTitle, true},
        {"same code and title, another id", otherId, false},
        {"a code that differs in case only", otherCase, false},
    };
    for (const Case& c : cases) {
        // Move is tried along with Copy, because it must pass the same check before it takes
        // anything from the source.
        for (const int nButton : {IDC_COPY, IDC_MOVE}) {
            SCOPED_TRACE(std::string(c.name) + (nButton == IDC_COPY ? ", Copy" : ", Move"));
            ScriptedHost host;
            CQuillboxDlg dlg;
            host.Start(dlg);
            dlg.SwitchSlot(1);
            const CMemCard& target = PutInCurrentSlot(dlg, TestCard().Save(kBravo).Take());
            dlg.SwitchSlot(0);
            const CMemCard& source = PutInCurrentSlot(dlg, TestCard().Save(c.save).Take());
            host.ListView(IDC_LIST1).ClickItem(0);
            if (c.bRefused) {
                host.ExpectAfxMessageBox(kSame).WithType(MB_OK);
            }
            dlg.SendMessage(WM_COMMAND, BN_CLICKED, nButton);
            host.VerifyScriptDone();
            EXPECT_EQ(target.CountLiveRecords(), c.bRefused ? 1 : 2);
            // A save that was refused or copied is still on the source, giving 1; a Move that went
            // through leaves 0.
            EXPECT_EQ(source.CountLiveRecords(), c.bRefused || nButton == IDC_COPY ? 1 : 0)
                << "a refused Move takes nothing away";
        }
    }
}

TEST_F(Transfer, ASaveWhoseCopyWasDeletedOnTheTargetCanBeCopiedAgain) {
    PutTwoCards();
    List(0).ClickItem(1);
    Click(IDC_COPY);
    SwitchTo(1);
    // Focus is enough for Delete, whereas Copy needs a selected entry.
    List(1).SetFocusedItem(2);
    Click(IDC_DELETE);
    SwitchTo(0);
    // No new click on the entry: BRAVO's selection in the first list has outlived the two slot
    // switches.
    Click(IDC_COPY);

    EXPECT_THAT(List(1).ItemTexts(), ElementsAre(kDelta.title, kEcho.title, kBravo.title));
    // DELTA, ECHO, the deleted BRAVO and the new one. The deleted record keeps its place but no
    // longer counts as the same save.
    ASSERT_EQ(Card(1).m_records.size(), 4u);
    EXPECT_EQ(Card(1).m_records[2]->m_bDeleted, 1);
    EXPECT_EQ(Card(1).m_records[3]->m_nSlot, 2) << "the entries of the list, not the records";
}

TEST_F(Transfer, AfterDeletingTheFirstSaveTheNewFirstEntryIsTheOneCopied) {
    PutTwoCards();
    List(0).ClickItem(0);
    Click(IDC_DELETE);
    // Entry 0 is now BRAVO, while record 0 is still the deleted ALPHA. The entry has to be matched
    // with the live records alone; used as a plain index it would copy ALPHA.
    List(0).ClickItem(0);
    Click(IDC_COPY);
    EXPECT_THAT(LiveTitles(Card(1)), ElementsAre(kDelta.title, kEcho.title, kBravo.title));
    ExpectSameSave(*Card(1).m_records[2], *Card(0).m_records[1]);
}

// ---- Move.

TEST_F(Transfer, MoveAndMoveBackAppendASecondRecordAndKeepTheFirstMarked) {
    PutTwoCards();
    List(0).ClickItem(1);
    Click(IDC_MOVE);

    EXPECT_THAT(List(0).ItemTexts(), ElementsAre(kAlpha.title, kCharlie.title));
    EXPECT_EQ(LiveTitles(Card(0)), List(0).ItemTexts());
    // The source of a Move is marked as deleted and changed, not erased, so the records after it
    // keep their indexes.
    EXPECT_EQ(Card(0).m_records[1]->m_bDeleted, 1);
    EXPECT_EQ(Card(0).m_records[1]->m_bChanged, 1);
    EXPECT_THAT(List(1).ItemTexts(), ElementsAre(kDelta.title, kEcho.title, kBravo.title));
    EXPECT_EQ(List(1).GetItemCount(), Card(1).CountLiveRecords());
    EXPECT_EQ(Card(0).m_bModified, 1);
    EXPECT_EQ(Card(1).m_bModified, 1);

    SwitchTo(1);
    // The moved save went to the end of the second list, behind DELTA and ECHO.
    List(1).ClickItem(2);
    Click(IDC_MOVE);

    EXPECT_THAT(List(1).ItemTexts(), ElementsAre(kDelta.title, kEcho.title));
    EXPECT_EQ(LiveTitles(Card(1)), List(1).ItemTexts());
    // ALPHA, the marked BRAVO, CHARLIE and the BRAVO that came back. The last is record 3 but has
    // slot 2, as two live entries stand before it.
    ASSERT_EQ(Card(0).m_records.size(), 4u);
    EXPECT_EQ(Card(0).m_records[1]->m_bDeleted, 1) << "the first record stays marked";
    EXPECT_EQ(Card(0).m_records[3]->m_bDeleted, 0);
    EXPECT_EQ(Card(0).m_records[3]->m_nSlot, 2);
    EXPECT_THAT(List(0).ItemTexts(), ElementsAre(kAlpha.title, kCharlie.title, kBravo.title));
    // Its own icon, not the one of the entry that stood in its place before.
    EXPECT_EQ(ShownIcon(0, 2), Pixels(*Card(0).m_records[1]->m_pIcon1));
    // Image 2 of this list belongs to CHARLIE, which is record 2. BRAVO's new entry is also number
    // 2 but must use the image added last, so an entry's number cannot serve as its image number.
    EXPECT_NE(ShownIcon(0, 2), Pixels(*Card(0).m_records[2]->m_pIcon1));
    // Images are only ever added: the moved save's image stays in the list it left.
    EXPECT_EQ(dlg.m_imgList2.GetImageCount(), 3);
}

// ---- Saves over several blocks.

TEST(TransferChecks, ASaveOfFiveBlocksNeedsFiveFreeBlocksWhichAreCountedBeforeTheSameSave) {
    struct Case {
        const char* name;
        int nOthers;     // one-block saves on the target
        bool bHoldsSame; // plus a one-block save with the source's file name
        const char* pszMessage;
    };
    // Each target starts from 15 blocks: ten saves leave exactly the five needed, eleven leave
    // four. The third case has 9 + 1 saves and so enough room, and the same save is what stops it;
    // the last has 10 + 1, where both reasons hold and the lack of room is told first.
    const Case cases[] = {
        {"five free", 10, false, nullptr},
        {"four free", 11, false, kFull.c_str()},
        {"five free, the same save there", 9, true, kSame.c_str()},
        {"four free, the same save there", 10, true, kFull.c_str()},
    };
    for (const CardFormat format : kImageFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(FormatName(format) + ", " + c.name);
            ScriptedHost host;
            CQuillboxDlg dlg;
            host.Start(dlg);
            dlg.SwitchSlot(1);
            TestCard target(format);
            if (c.bHoldsSame) {
                // One block here against five in the source: the file name makes them the same
                // save, not the size. It is also counted among the blocks in use.
                target.Save(kAlpha);
            }
            CMemCard& targetCard = PutInCurrentSlot(dlg, target.Others(c.nOthers).Take());
            dlg.SwitchSlot(0);
            CMemCard& source = PutInCurrentSlot(dlg, TestCard().Save(kAlpha, 5).Take());
            host.ListView(IDC_LIST1).ClickItem(0);
            if (c.pszMessage != nullptr) {
                host.ExpectAfxMessageBox(c.pszMessage);
            }
            // Taken before the Move, which adds a record to the target when it succeeds.
            const std::size_t nBefore = targetCard.m_records.size();
            dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MOVE);
            host.VerifyScriptDone();
            if (c.pszMessage == nullptr) {
                ASSERT_EQ(targetCard.m_records.size(), nBefore + 1);
                ExpectSameSave(*targetCard.m_records.back(), *source.m_records[0]);
                // Ten blocks and the five that arrived fill the card to the last one.
                EXPECT_EQ(targetCard.CountLiveBlocks(), 15);
                EXPECT_EQ(source.CountLiveRecords(), 0);
            } else {
                EXPECT_EQ(targetCard.m_records.size(), nBefore);
                // A Move that was refused must leave the save where it was, so nothing is lost
                // between the two cards.
                EXPECT_EQ(source.CountLiveRecords(), 1);
            }
        }
    }
}

// Real saves over several blocks, each copied onto an empty card of each image container,
// written by the save prompt and read back.
TEST(TransferFixtureSaves, EveryBlockOfEverySaveArrivesInOrderAndLinked) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    // Counts the transfers made, so that a folder without a save of several blocks fails at the
    // end instead of passing with nothing tested.
    int nTried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::FixturesDir())) {
        const std::string file = entry.path().string();
        if (entry.path().extension() == ".md") {
            continue;
        }
        const CardFormat sourceFormat = CardFormatFromExtension(FileExtension(file));
        // Loaded apart from the window, so the comparison below has the save as the file holds it,
        // untouched by the copy. The loop after it ends when LiveRecord gives null.
        const auto probe = testsupport::LoadCard(file, sourceFormat);
        for (int n = 0; const CMemRecord* pSave = probe->LiveRecord(n); ++n) {
            if (pSave->BlockCount() < 2) {
                continue;
            }
            for (const CardFormat format : kImageFormats) {
                SCOPED_TRACE(entry.path().filename().string() + " save " + std::to_string(n) +
                             " onto " + FormatName(format));
                ++nTried;
                // A new folder for each transfer: the target does not exist yet when the save
                // dialog names it.
                testsupport::TempDir dir;
                const std::string target = dir.File("target." + FormatName(format));
                ScriptedHost host;
                CQuillboxDlg dlg;
                host.Start(dlg);
                dlg.SwitchSlot(1);
                auto blank = std::make_unique<CMemCard>();
                blank->m_nFormat = format;
                // The card gets its file name beforehand, though no such file exists; the save
                // dialog is expected to offer this name.
                blank->m_strFileName = target;
                PutInCurrentSlot(dlg, std::move(blank));
                dlg.SwitchSlot(0);
                testsupport::OpenInCurrentSlot(dlg, file, sourceFormat);
                // Right after a load no record is marked deleted: entry n is record n.
                host.ListView(IDC_LIST1).ClickItem(n);
                dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_COPY);

                // CloseCurrentCard works on the current slot, so the target has to be current
                // again before the prompt to save it is expected.
                dlg.SwitchSlot(1);
                host.ExpectMessageBox("Do you want to save 2nd Card?", "Save File", MB_OKCANCEL)
                    .Answer(IDOK);
                host.ExpectSaveDialog().WithFileName(target).AnswerPath(target);
                dlg.CloseCurrentCard();
                host.VerifyScriptDone();

                const auto reread = testsupport::LoadCard(target, format);
                // Asserted, since LiveRecord(0) is followed on the next line and would be null on
                // an empty card.
                ASSERT_EQ(reread->CountLiveRecords(), 1);
                const CMemRecord& got = *reread->LiveRecord(0);
                ASSERT_EQ(got.BlockCount(), pSave->BlockCount());
                for (int i = 0; i < got.BlockCount(); ++i) {
                    SCOPED_TRACE("block " + std::to_string(i));
                    // The save is alone on the card, so its blocks must lie at positions 0, 1, 2
                    // and so on, even if they were scattered on the card they came from.
                    EXPECT_EQ(got.BlockSlot(i), i);
                    EXPECT_EQ(got.BlockData(i), pSave->BlockData(i));
                    // Equal apart from the link, and the check byte changed as the link was.
                    EXPECT_EQ(testsupport::Unlinked(got.BlockFrame(i)),
                              testsupport::Unlinked(pSave->BlockFrame(i)));
                    // With the save starting at position 0, block i links to i + 1: three blocks
                    // hold the links 1, 2 and kNoNextBlock. This is checked on its own because the
                    // comparison above leaves the link out.
                    const bool bLast = i + 1 == got.BlockCount();
                    EXPECT_EQ(ReadU16le(got.BlockFrame(i), cardlayout::kNextBlockOffset),
                              bLast ? cardlayout::kNoNextBlock : i + 1);
                }
            }
        }
    }
    EXPECT_GT(nTried, 0) << "the fixture cards hold saves over several blocks";
}

} // namespace
