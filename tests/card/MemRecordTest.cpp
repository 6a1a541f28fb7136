/*
 * Fills a record's raw directory frame and data block, calls Decode with a slot number and checks
 * the fields it derives. Decode goes past the product code only if that is not empty, so most
 * tests start from a built frame. Two titles are compared: m_strTitle, set by Decode with one byte
 * for each two-byte code, and TitleText, which reads the block whenever it is asked. The last
 * tests cover assignment, which has to carry over the decoded state and the further blocks without
 * sharing icons.
 */
#include "card/CMemRecord.h"

#include "CardBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

using testsupport::MakeBlock;
using testsupport::MakeFrame;
using testsupport::SaveSpec;

// Puts the bytes at the start of the block, under a frame whose product code lets Decode reach the
// title. EXPECT is used because ASSERT cannot return from a function that has a result.
std::string DecodedTitle(std::initializer_list<std::uint8_t> bytes) {
    CMemRecord rec;
    rec.m_frame = MakeFrame(SaveSpec{});
    std::copy(bytes.begin(), bytes.end(), rec.m_block.begin());
    EXPECT_EQ(rec.Decode(0), 1);
    return rec.m_strTitle;
}

TEST(MemRecord, TitleDropsTheFirstTwoCharactersAndEndsAtZero) {
    // 53 43 and 11 01 are the two dropped characters; 82 60, 82 61, 81 40 and 82 50 then give "A",
    // "B", a space and "1", and the zero code ends the title.
    EXPECT_EQ(DecodedTitle({0x53, 0x43, 0x11, 0x01, 0x82, 0x60, 0x82, 0x61, 0x81, 0x40, 0x82, 0x50,
                            0x00, 0x00}),
              "AB 1");
    EXPECT_EQ(DecodedTitle({0x00, 0x00, 0x82, 0x60}), "");             // first character zero
    // A zero second byte is enough to end the title: 11 00 converts to zero although its first
    // byte is not, and the "A" behind it is never reached.
    EXPECT_EQ(DecodedTitle({0x53, 0x43, 0x11, 0x00, 0x82, 0x60}), ""); // second character zero
    EXPECT_EQ(DecodedTitle({0x53, 0x43, 0x00, 0x00}), "");
    EXPECT_EQ(DecodedTitle({0x53, 0x43, 0x11, 0x01, 0x83, 0x41, 0x88, 0x9F, 0x00, 0x00}),
              "A\x9F"); // katakana and kanji give their second byte
}

TEST(MemRecord, TitleOfFortyCodesKeepsThirtyEight) {
    CMemRecord rec;
    rec.m_frame = MakeFrame(SaveSpec{});
    // Forty codes fill bytes 0x00 to 0x4F with no zero among them, so only the length limit ends
    // the title; less the two dropped, 38 remain.
    for (std::size_t i = 0; i < 40; ++i) {
        rec.m_block[2 * i] = 0x82;
        rec.m_block[2 * i + 1] = 0x60; // "A"
    }
    rec.m_block[0x50] = 0x82; // bytes past the title area play no part
    rec.m_block[0x51] = 0x61;
    ASSERT_EQ(rec.Decode(0), 1);
    EXPECT_EQ(rec.m_strTitle, std::string(38, 'A'));
}

TEST(MemRecord, TitleInFullWidthLettersDigitsAndSpacesShowsAsTheAsciiTitle) {
    for (const std::string title : {"ALPHA", "SAVE 02", "Brave Prove00 Lv06 Time01", ""}) {
        CMemRecord rec;
        rec.m_frame = MakeFrame(SaveSpec{});
        rec.m_block = MakeBlock(SaveSpec{.title = title});
        ASSERT_EQ(rec.Decode(0), 1);
        EXPECT_EQ(rec.m_strTitle, title);
        // Both titles agree because these characters all have an ASCII form. For katakana,
        // m_strTitle would hold just the second byte of the code.
        EXPECT_EQ(rec.TitleText(), title);
    }
}

// The title the lists show is the console's: the 64 bytes from 0x04, whatever bytes 0x00 to
// 0x03 hold, and nothing after them.
TEST(MemRecord, TitleTextIsTheConsolesSixtyFourBytesFromByteFour) {
    CMemRecord rec;
    rec.m_frame = MakeFrame(SaveSpec{});
    rec.m_block.fill(0x77); // 'w' everywhere the title does not reach
    for (const std::size_t i : {0u, 1u, 2u, 3u}) {
        rec.m_block[i] = 0x00;
    }
    // 32 codes of two bytes run from 0x04 to 0x43, right up to the filler, so reading on would add
    // a "w".
    for (std::size_t i = 0; i < 32; ++i) {
        rec.m_block[4 + 2 * i] = 0x82;
        rec.m_block[4 + 2 * i + 1] = 0x60; // full-width "A", no zero byte to end the text
    }
    EXPECT_EQ(rec.TitleText(), std::string(32, 'A'));
    ASSERT_EQ(rec.Decode(0), 1);
    EXPECT_EQ(rec.m_strTitle, "") << "the ASCII title ends at the zero codes in front";
    EXPECT_EQ(rec.TitleText(), std::string(32, 'A'));

    // The last pair becomes a single-byte "A" and a lone lead byte. The filler 0x77 at 0x44 could
    // serve as its trail byte, so the U+FFFD proves that decoding stops at 0x43.
    rec.m_block[0x42] = 0x41;
    rec.m_block[0x43] = 0x83; // a lead byte whose trail byte would lie past the title
    EXPECT_EQ(rec.TitleText(), std::string(31, 'A') + "A\xEF\xBF\xBD");
}

TEST(MemRecord, ProductCodeOfTenBytesStopsBeforeTheSaveId) {
    CMemRecord rec;
    // The code fills 0x0C to 0x15 and the identifier 0x16 to 0x1D, with no zero byte after either,
    // so only their fixed lengths keep them apart.
    rec.m_frame = MakeFrame({.productCode = "SLPS-01234", .saveId = "ABCDEFGH"});
    rec.m_frame[0x1E] = 'X'; // the byte after the save identifier is not part of it
    ASSERT_EQ(rec.Decode(7), 1);
    EXPECT_EQ(rec.m_strProductCode, "SLPS-01234");
    EXPECT_EQ(rec.m_strSaveId, "ABCDEFGH");
    EXPECT_EQ(rec.m_nSlot, 7);
}

TEST(MemRecord, EmptyProductCodeDecodesNothingElse) {
    CMemRecord rec;
    // With every other byte non-zero, the zero at 0x0C alone marks the code as empty, and a Decode
    // that went on would leave a visible save identifier.
    rec.m_frame.fill(0xEE);
    rec.m_frame[0x0C] = 0;
    rec.m_block = MakeBlock(SaveSpec{.iconByte = 0x11});
    EXPECT_EQ(rec.Decode(3), 0);
    EXPECT_EQ(rec.m_strProductCode, "");
    EXPECT_EQ(rec.m_strSaveId, "");
    EXPECT_EQ(rec.m_strTitle, "");
    EXPECT_EQ(rec.m_pIcon1, nullptr);
    // The slot number is stored even when Decode gives up.
    EXPECT_EQ(rec.m_nSlot, 3);
}

TEST(MemRecord, DecodeResetsFlagsAndMakesThreeIconsFromItsOwnColourTable) {
    SaveSpec s;
    s.clut[0] = 0x001F;
    s.clut[1] = 0x7C00;
    // Low nibble 0 makes the left pixel of each pair red, high nibble 1 the right one blue.
    s.iconByte = 0x10;
    CMemRecord rec;
    rec.m_frame = MakeFrame(s);
    rec.m_block = MakeBlock(s);
    rec.m_block[0x100] = 0x11; // icon frame 2 starts with two pixels of entry 1
    // Set beforehand, so that the zeros checked below can only come from Decode.
    rec.m_bChanged = rec.m_bDeleted = 1;
    ASSERT_EQ(rec.Decode(0), 1);
    EXPECT_EQ(rec.m_bChanged, 0);
    EXPECT_EQ(rec.m_bDeleted, 0);
    EXPECT_EQ(rec.m_strTitle, "SAVE");
    EXPECT_TRUE(std::equal(rec.m_clut.begin(), rec.m_clut.end(), rec.m_block.begin() + 0x60));
    ASSERT_TRUE(rec.m_pIcon1 && rec.m_pIcon2 && rec.m_pIcon3);
    EXPECT_EQ(rec.m_pIcon1->GetPixel(0, 0), RGB(254, 0, 0));
    EXPECT_EQ(rec.m_pIcon2->GetPixel(0, 0), RGB(0, 0, 254));
    // Frame 3 still holds the 0x10 pattern, so its second pixel is entry 1, blue.
    EXPECT_EQ(rec.m_pIcon3->GetPixel(1, 0), RGB(0, 0, 254));
}

TEST(MemRecord, RecordsDifferingOnlyInSaveIdDecodeToTheSameCodeAndTitle) {
    CMemRecord a, b;
    a.m_frame = MakeFrame({.saveId = "SLOT0001"});
    b.m_frame = MakeFrame({.saveId = "SLOT0002"});
    a.m_block = b.m_block = MakeBlock(SaveSpec{});
    a.Decode(0);
    b.Decode(1);
    EXPECT_EQ(a.m_strProductCode, b.m_strProductCode);
    EXPECT_EQ(a.m_strTitle, b.m_strTitle);
    EXPECT_NE(a.m_strSaveId, b.m_strSaveId);
}

TEST(MemRecord, AssignmentGivesTheCopyIconsOfItsOwn) {
    SaveSpec s;
    s.clut[2] = 0x03E0;
    s.iconByte = 0x22;
    // Held by pointer so that the source can be destroyed before the checks; a copy that had taken
    // over its icon pointers would be left with dangling ones.
    auto src = std::make_unique<CMemRecord>();
    src->m_frame = MakeFrame(s);
    src->m_block = MakeBlock(s);
    src->Decode(4);
    // Has to follow Decode, which clears the flag.
    src->m_bChanged = 1;
    CSaveBlock more;
    more.frame[0] = cardlayout::kStateLast;
    more.block.fill(0x5A);
    more.nSlot = 9;
    // Two further blocks and the record's own make the BlockCount of 3 checked below.
    src->m_more = {CSaveBlock{}, more};

    CMemRecord copy;
    copy = *src;
    CMemRecord copyOfCopy;
    copyOfCopy = copy;
    src.reset();

    for (const CMemRecord* r : {&copy, &copyOfCopy}) {
        ASSERT_TRUE(r->m_pIcon1 && r->m_pIcon2 && r->m_pIcon3);
        EXPECT_EQ(r->m_pIcon1->GetPixel(5, 5), RGB(0, 254, 0));
        EXPECT_EQ(r->m_strTitle, "SAVE");
        EXPECT_EQ(r->m_nSlot, 4);
        EXPECT_EQ(r->m_bChanged, 1);
        EXPECT_EQ(r->m_frame, MakeFrame(s));
        ASSERT_EQ(r->BlockCount(), 3); // a save over several blocks is copied whole
        EXPECT_EQ(r->m_more[1].frame, more.frame);
        EXPECT_EQ(r->m_more[1].block, more.block);
        EXPECT_EQ(r->m_more[1].nSlot, 9);
    }
}

TEST(MemRecord, AssignmentFromAnUndecodedRecordLeavesNoIcons) {
    CMemRecord src, copy;
    copy.m_frame = MakeFrame(SaveSpec{});
    copy.m_block = MakeBlock(SaveSpec{});
    copy.Decode(0);
    // Gives the target three blocks as well as icons, so the assignment has something to clear:
    // BlockCount must fall back to 1.
    copy.m_more.resize(2);
    copy = src;
    EXPECT_EQ(copy.m_pIcon1, nullptr);
    EXPECT_EQ(copy.m_pIcon3, nullptr);
    EXPECT_EQ(copy.BlockCount(), 1);
}

} // namespace
