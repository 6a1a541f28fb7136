// The preview frame: which save it shows, and when it shows nothing.
#include "app/CQuillboxDlg.h"

#include "CardSlots.h"
#include "IconPattern.h"
#include "ScriptedHost.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing::AnyOf;
using testing::Each;
using testsupport::CardWithSaves;
using testsupport::FindBlocks;
using testsupport::IconPattern;
using testsupport::PaintIconPattern;
using testsupport::Picture;
using testsupport::PictureDifference;
using testsupport::PutInCurrentSlot;
using testsupport::ScriptedHost;

class Preview : public testing::Test {
protected:
    // The frame control where the picture comes out 31 x 26, as it does at the usual font.
    static constexpr CRect kFrameControl{150, 5, 185, 35};
    static constexpr CRect kFrame{152, 7, 183, 33};

    Preview() {
        host.Start(dlg);
        host.Control(IDC_PREVIEW).MoveWindow(kFrameControl);
    }

    // A card in the current slot whose record i shows icon pattern firstSeed + i.
    CMemCard& PutPatterned(const std::vector<std::string>& titles, int firstSeed = 0) {
        auto card = CardWithSaves(titles);
        int seed = firstSeed;
        for (auto& rec : card->m_records) {
            PaintIconPattern(*rec, seed++);
        }
        return PutInCurrentSlot(dlg, std::move(card));
    }

    // Deletes entry i of the current slot the way Delete does: its save and its entry go.
    void DeleteEntry(int i) {
        dlg.m_pCurCard->DeleteRecord(i);
        dlg.m_pCurList->DeleteItem(i);
    }

    // Appends a copy of src to the current slot's card and an entry to its list, as Copy puts
    // a save onto the card of the other slot.
    void AppendCopy(const CMemRecord& src) {
        auto copy = std::make_unique<CMemRecord>();
        *copy = src;
        copy->m_bChanged = 1;
        dlg.m_pCurCard->m_records.push_back(std::move(copy));
        dlg.m_pCurCard->m_bModified = 1;
        dlg.m_pCurList->InsertItem(dlg.m_pCurList->GetItemCount(), src.m_strTitle, 0);
    }

    void Paint() { dlg.SendMessage(WM_PAINT, 0, 0); }
    void ItemChanged(int nList) { dlg.SendMessage(WM_NOTIFY, LVN_ITEMCHANGED, nList); }

    // The frame's pixels, or nothing when one of them was never drawn.
    std::optional<Picture> Frame() const {
        Picture picture;
        for (int y = kFrame.top; y < kFrame.bottom; ++y) {
            auto& row = picture.emplace_back();
            for (int x = kFrame.left; x < kFrame.right; ++x) {
                const auto it = host.ClientPixels().find({x, y});
                if (it == host.ClientPixels().end()) {
                    return std::nullopt;
                }
                row.push_back(it->second);
            }
        }
        return picture;
    }

    // How the frame, taken back to 16 x 16, differs from icon pattern seed; empty when it
    // shows that icon.
    std::string DifferenceFromIcon(int seed) const {
        const auto frame = Frame();
        return frame ? PictureDifference(FindBlocks(*frame).pixels, IconPattern(seed))
                     : "the frame is not filled";
    }

    bool FrameIsBlank() const {
        for (const auto& [at, color] : host.ClientPixels()) {
            const auto [x, y] = at;
            if (x >= kFrame.left && x < kFrame.right && y >= kFrame.top && y < kFrame.bottom) {
                return false;
            }
        }
        return true;
    }

    ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST_F(Preview, TheFocusedEntryCountsOnlySavesNotMarkedDeleted) {
    CMemCard& card = PutPatterned({"ALPHA", "BRAVO", "CHARLIE", "DELTA"});
    DeleteEntry(1);
    host.ListView(IDC_LIST1).ClickItem(2); // DELTA, the card's fourth record

    ItemChanged(IDC_LIST1);
    EXPECT_EQ(DifferenceFromIcon(3), "");
    EXPECT_EQ(card.m_pCurRecord, card.m_records[3].get());
}

TEST_F(Preview, WithoutAFocusedEntryTheFirstSaveNotMarkedDeletedIsShown) {
    CMemCard& card = PutPatterned({"ALPHA", "BRAVO", "CHARLIE"});
    DeleteEntry(0);
    // A selection without the focus does not count.
    host.ListView(IDC_LIST1).SetSelectedItem(1);

    Paint();
    EXPECT_EQ(DifferenceFromIcon(1), "");
    EXPECT_EQ(card.m_pCurRecord, card.m_records[1].get());
}

TEST_F(Preview, TheIconFillsTheFrameEachPixelRepeatedNeverSmoothed) {
    PutPatterned({"ALPHA"});
    Paint();

    const auto frame = Frame();
    ASSERT_TRUE(frame) << "the frame is not filled";
    const auto blocks = FindBlocks(*frame);
    EXPECT_EQ(PictureDifference(blocks.pixels, IconPattern(0)), "");
    // 31 / 16 across and 26 / 16 down: every icon pixel one or two frame pixels each way.
    EXPECT_THAT(blocks.widths, Each(AnyOf(1, 2)));
    EXPECT_THAT(blocks.heights, Each(AnyOf(1, 2)));
    // Nothing goes outside the frame: not over its border, not beside it.
    EXPECT_EQ(host.ClientPixels().size(), 31u * 26u);
}

TEST_F(Preview, ANotificationFromTheHiddenListDrawsTheCurrentSlotsSave) {
    dlg.SwitchSlot(1);
    CMemCard& hidden = PutPatterned({"ECHO", "FOXTROT"}, 10);
    host.ListView(IDC_LIST2).ClickItem(1);
    dlg.SwitchSlot(0);
    PutPatterned({"ALPHA", "BRAVO", "CHARLIE"});
    host.ListView(IDC_LIST1).ClickItem(2);

    ItemChanged(IDC_LIST2);
    EXPECT_EQ(DifferenceFromIcon(2), "");
    EXPECT_EQ(hidden.m_pCurRecord, hidden.m_records[0].get());
}

TEST_F(Preview, ACardThatHeldNoSaveWhenLoadedIsNeverPreviewedEvenAfterACopy) {
    auto source = CardWithSaves({"ALPHA"});
    PaintIconPattern(*source->m_records[0], 0);
    CMemCard& card = PutInCurrentSlot(dlg, CardWithSaves({}));

    AppendCopy(*source->m_records[0]);
    host.ListView(IDC_LIST1).ClickItem(0);

    Paint();
    ItemChanged(IDC_LIST1);
    EXPECT_TRUE(host.ClientPixels().empty());
    EXPECT_EQ(card.m_pCurRecord, nullptr);
}

TEST_F(Preview, WhenEveryEntryIsDeletedTheFrameIsClearedAndASaveCopiedLaterShows) {
    CMemCard& card = PutPatterned({"ALPHA", "BRAVO"});
    host.ListView(IDC_LIST1).ClickItem(0);
    ItemChanged(IDC_LIST1);
    ASSERT_EQ(DifferenceFromIcon(0), "");

    DeleteEntry(0);
    DeleteEntry(0);
    ItemChanged(IDC_LIST1);
    EXPECT_TRUE(FrameIsBlank());
    Paint();
    EXPECT_TRUE(FrameIsBlank());

    // The card keeps a current record, so a save copied onto it is shown again.
    EXPECT_NE(card.m_pCurRecord, nullptr);
    CMemRecord source;
    PaintIconPattern(source, 7);
    AppendCopy(source);
    Paint();
    EXPECT_EQ(DifferenceFromIcon(7), "");
}

TEST_F(Preview, ASlotSwitchLeavesThePictureAndAPaintWithoutACardDrawsNothingOverIt) {
    PutPatterned({"ALPHA"});
    Paint();
    const auto before = host.ClientPixels();
    ASSERT_FALSE(before.empty());

    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
    EXPECT_EQ(host.ClientPixels(), before);
    Paint();
    ItemChanged(IDC_LIST1);
    ItemChanged(IDC_LIST2);
    EXPECT_EQ(host.ClientPixels(), before);
}

} // namespace
