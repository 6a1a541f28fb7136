#include "cardfile/CMemCard.h"

#include "CardBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::SaveSpec;

// A card holding n decoded records, as a load would leave it.
std::unique_ptr<CMemCard> CardWith(int n) {
    auto card = std::make_unique<CMemCard>();
    for (int i = 0; i < n; ++i) {
        auto rec = std::make_unique<CMemRecord>();
        rec->m_frame = testsupport::MakeFrame({.saveId = "S" + std::to_string(i)});
        rec->m_block = testsupport::MakeBlock(SaveSpec{});
        rec->Decode(i);
        card->m_records.push_back(std::move(rec));
    }
    card->m_nCount = n;
    return card;
}

std::vector<int> Deleted(const CMemCard& card) {
    std::vector<int> out;
    for (const auto& r : card.m_records) {
        out.push_back(r->m_bDeleted);
    }
    return out;
}

TEST(MemCard, StartsEmpty) {
    CMemCard card;
    EXPECT_EQ(card.m_nFormat, kFormatMCD);
    EXPECT_EQ(card.m_bModified, 0);
    EXPECT_EQ(card.m_nCount, 0);
    EXPECT_EQ(card.m_strFileName, "");
    EXPECT_EQ(card.m_pCurRecord, nullptr);
    EXPECT_TRUE(card.m_records.empty());
}

TEST(MemCard, DeleteRecordCountsOnlyRecordsNotMarkedDeleted) {
    auto card = CardWith(4);
    card->DeleteRecord(0);
    EXPECT_EQ(Deleted(*card), (std::vector<int>{1, 0, 0, 0}));
    card->DeleteRecord(0); // the first record still shown is the second one
    EXPECT_EQ(Deleted(*card), (std::vector<int>{1, 1, 0, 0}));
    card->DeleteRecord(1);
    EXPECT_EQ(Deleted(*card), (std::vector<int>{1, 1, 0, 1}));
    EXPECT_EQ(card->m_records[3]->m_bChanged, 1);
    EXPECT_EQ(card->m_records[2]->m_bChanged, 0);
    EXPECT_EQ(card->CountLiveRecords(), 1);
}

TEST(MemCard, DeleteRecordOutOfRangeChangesNothing) {
    auto card = CardWith(2);
    card->DeleteRecord(-1);
    card->DeleteRecord(2);
    card->DeleteRecord(0);
    card->DeleteRecord(1); // only one record is left shown
    EXPECT_EQ(Deleted(*card), (std::vector<int>{1, 0}));
    EXPECT_EQ(card->m_records[1]->m_bChanged, 0);
}

TEST(MemCard, DeleteAllRecordsMarksEveryRecordAndKeepsThem) {
    CMemCard empty;
    empty.DeleteAllRecords();
    EXPECT_TRUE(empty.m_records.empty());

    auto card = CardWith(3);
    card->DeleteAllRecords();
    ASSERT_EQ(card->m_records.size(), 3u);
    for (const auto& r : card->m_records) {
        EXPECT_EQ(r->m_bDeleted, 1);
        EXPECT_EQ(r->m_bChanged, 1);
    }
    EXPECT_EQ(card->CountLiveRecords(), 0);
}

TEST(MemCard, SelectRecordIsBoundByTheLoadTimeCount) {
    CMemCard none;
    none.SelectRecord(0);
    EXPECT_EQ(none.m_pCurRecord, nullptr);

    auto card = CardWith(2);
    card->SelectRecord(1);
    EXPECT_EQ(card->m_pCurRecord, card->m_records[1].get());
    card->m_records.push_back(std::make_unique<CMemRecord>()); // as Copy appends one
    card->SelectRecord(2);
    EXPECT_EQ(card->m_pCurRecord, card->m_records[1].get());
    card->SelectRecord(-1);
    EXPECT_EQ(card->m_pCurRecord, card->m_records[1].get());
}

} // namespace
