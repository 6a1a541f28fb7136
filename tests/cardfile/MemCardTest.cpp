/*
 * Checks the rules a card keeps in memory: deleting only marks a record, list positions count just
 * the unmarked records, and a real change raises the modified flag. No test here reads or writes a
 * file; cards come from CardWith, whose records stand at known indexes of m_records. The tests act
 * through list positions and then look at the marks in m_records, so the two numberings must be
 * kept apart when a test is changed. The last test follows a comment through a copy, format by
 * format.
 */
#include "cardfile/CMemCard.h"

#include "CardBuilder.h"

#include <gtest/gtest.h>

#include <utility>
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
    // Nothing is loaded here, so the load-time count has to be set by hand. SelectRecord goes by
    // it and would refuse index 0 if it stayed at 0.
    card->m_nCount = n;
    return card;
}

// Reads m_records rather than the listing, so records marked as deleted still appear and each flag
// keeps its record's index.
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
    // Records 2 and 3 are the ones still shown, so position 1 means record 3, and record 2 stays
    // untouched.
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
    // m_records now has 3 entries while m_nCount is still 2, so index 2 is refused and the
    // selection stays on record 1. The vector holds pointers, so growing it does not move the
    // selected record and m_pCurRecord stays valid.
    card->m_records.push_back(std::make_unique<CMemRecord>()); // as Copy appends one
    card->SelectRecord(2);
    EXPECT_EQ(card->m_pCurRecord, card->m_records[1].get());
    card->SelectRecord(-1);
    EXPECT_EQ(card->m_pCurRecord, card->m_records[1].get());
}

} // namespace

namespace {

// The card's operations say themselves that it changed, so that no front end can forget to.
TEST(MemCard, EveryOperationThatChangesTheCardMarksItModifiedAndNoOtherDoes) {
    // Each act runs on a fresh card of three records whose flag is 0. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*act)(CMemCard&);
        int nModified;
    };
    const Case cases[] = {
        {"delete a listed save", [](CMemCard& c) { c.DeleteRecord(1); }, 1},
        {"delete past the list", [](CMemCard& c) { c.DeleteRecord(3); }, 0},
        {"delete before the list", [](CMemCard& c) { c.DeleteRecord(-1); }, 0},
        {"clear", [](CMemCard& c) { c.DeleteAllRecords(); }, 1},
        {"clear a cleared card",
         [](CMemCard& c) {
             // The flag is lowered between the two clears, so the value read at the end comes from
             // the second one alone, which finds no record left to mark.
             c.DeleteAllRecords();
             c.m_bModified = 0;
             c.DeleteAllRecords();
         },
         0},
        {"append a copy", [](CMemCard& c) { c.AppendCopy(*c.m_records[0], 3); }, 1},
        {"only look", [](CMemCard& c) { static_cast<void>(c.LiveRecord(0)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = CardWith(3);
        c.act(*card);
        EXPECT_EQ(card->m_bModified, c.nModified);
    }
}

TEST(MemCard, TheListedRecordsAreTheOnesLiveRecordNumbers) {
    auto card = CardWith(5);
    card->DeleteRecord(0);
    card->DeleteRecord(2); // the fourth record
    std::vector<const CMemRecord*> listed;
    for (const CMemRecord& rec : std::as_const(*card).Listed()) {
        listed.push_back(&rec);
    }
    std::vector<const CMemRecord*> numbered;
    // LiveRecord gives null past the last unmarked record, which ends the loop: i stops at 3,
    // after records 1, 2 and 4.
    for (int i = 0; const CMemRecord* rec = card->LiveRecord(i); ++i) {
        numbered.push_back(rec);
    }
    EXPECT_EQ(listed, numbered);
    EXPECT_EQ(listed,
              (std::vector<const CMemRecord*>{card->m_records[1].get(), card->m_records[2].get(),
                                              card->m_records[4].get()}));
    card->DeleteAllRecords();
    EXPECT_EQ(card->Listed().begin(), card->Listed().end());
}

} // namespace

namespace {

// A comment goes along only onto a card whose container keeps one: elsewhere it would show until
// the card is read again, and then be gone.
TEST(MemCard, ACopyKeepsItsCommentOnlyWhereTheContainerKeepsComments) {
    auto source = CardWith(1);
    source->m_records[0]->m_strComment = "BEST LAP";
    for (const CardFormat format : kAllCardFormats) {
        SCOPED_TRACE(FormatName(format));
        CMemCard target;
        // The format must be in place before AppendCopy, as that call settles the copy's comment:
        // kept for kFormatGME, empty for the others.
        target.m_nFormat = format;
        const CMemRecord& copy = target.AppendCopy(*source->m_records[0], 0);
        EXPECT_EQ(copy.m_strComment, target.KeepsComments() ? "BEST LAP" : "");
        EXPECT_EQ(target.KeepsComments(), format == kFormatGME);
    }
}

} // namespace
