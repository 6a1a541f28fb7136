#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Which blocks a save is given when its size field and its links disagree, and the links the
// writers give the blocks they place.
namespace {

using namespace testsupport;
using cardlayout::Frame;
using Slots = std::vector<std::vector<int>>;

constexpr std::size_t kSizeOffset = 0x04;

SaveSpec One(int i) {
    return NumberedSave(i);
}

// Sets a frame's size field and link and gives it a correct check byte.
void SetSizeAndLink(CardBuilder& b, int position, std::uint32_t size, std::uint16_t next) {
    const std::size_t at = cardlayout::DirFrameOffset(position);
    Bytes image = b.Image();
    Frame f;
    std::copy_n(image.begin() + static_cast<long>(at), f.size(), f.begin());
    WriteU32le(f, kSizeOffset, size);
    WriteU16le(f, cardlayout::kNextBlockOffset, next);
    f[cardlayout::kChecksumOffset] = CheckByte(f);
    b.Frame(position, f);
}

std::uint16_t LinkAt(const Bytes& file, CardFormat format, int p) {
    return ReadU16le(file, FrameAt(format, p) + cardlayout::kNextBlockOffset);
}

Frame FrameIn(const Bytes& file, CardFormat format, int p) {
    Frame f;
    std::copy_n(file.begin() + static_cast<long>(FrameAt(format, p)), f.size(), f.begin());
    return f;
}

class SaveChain : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    TempDir m_dir;
};

TEST_F(SaveChain, AOneBlockSaveNeverFollowsItsLink) {
    // The one-block save at 0 still links to 1, the last block of the save that starts at 2.
    CardBuilder b;
    b.Save(0, One(1)).Chain({2, 1}, One(2));
    SetSizeAndLink(b, 0, cardlayout::kBlockSize, 1);
    const auto card = LoadCard(Write("c.mcd", b.File(kFormatMCD)), kFormatMCD);
    EXPECT_EQ(BlockSlots(*card), (Slots{{0}, {2, 1}}));
}

TEST_F(SaveChain, ASizeCapsTheLinksAndASizeOfNoWholeBlocksLeavesThemToDecide) {
    struct Case {
        const char* what;
        std::uint32_t size;
        Slots slots;
        savechain::SizeNote note;
    };
    const Case cases[] = {
        {"size of 2 blocks on a 3-block chain",
         2 * cardlayout::kBlockSize,
         {{0, 1}},
         savechain::SizeNote::Agrees},
        {"size of 3 blocks", 3 * cardlayout::kBlockSize, {{0, 1, 2}}, savechain::SizeNote::Agrees},
        {"size of 5 blocks on a 3-block chain",
         5 * cardlayout::kBlockSize,
         {{0, 1, 2}},
         savechain::SizeNote::LongerThanLinks},
        {"size 0", 0, {{0, 1, 2}}, savechain::SizeNote::NotWholeBlocks},
        {"size not a whole number of blocks",
         5000,
         {{0, 1, 2}},
         savechain::SizeNote::NotWholeBlocks},
        {"size of 16 blocks",
         16 * cardlayout::kBlockSize,
         {{0, 1, 2}},
         savechain::SizeNote::NotWholeBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardBuilder b;
        b.Chain({0, 1, 2}, One(1));
        SetSizeAndLink(b, 0, c.size, 1);
        const auto card = LoadCard(Write("c.mcd", b.File(kFormatMCD)), kFormatMCD);
        EXPECT_EQ(BlockSlots(*card), c.slots);
        EXPECT_EQ(card->m_records.front()->m_sizeNote, c.note);
    }
}

TEST_F(SaveChain, ASaveWhoseSizeVouchesForItsChainKeepsItsBlocks) {
    // Both the save at 0 (size 0) and the save at 2 (size of two blocks) link to 1.
    CardBuilder b;
    b.Save(0, One(1)).Chain({2, 1}, One(2));
    SetSizeAndLink(b, 0, 0, 1);
    const auto card = LoadCard(Write("c.mcd", b.File(kFormatMCD)), kFormatMCD);
    EXPECT_EQ(BlockSlots(*card), (Slots{{0}, {2, 1}}));
}

TEST_F(SaveChain, AMovedOneBlockSaveLosesItsStaleLink) {
    // The save at 1 links to 2, where it landed on nothing; once the save at 0 is deleted and
    // the others move up, 2 holds the last block of the chain behind it.
    for (const CardFormat format : {kFormatMCD, kFormatGME}) {
        SCOPED_TRACE(FormatName(format));
        CardBuilder b;
        b.Save(0, One(1)).Save(1, One(2)).Chain({2, 3}, One(3));
        SetSizeAndLink(b, 1, cardlayout::kBlockSize, 2);
        auto card = LoadCard(Write("c." + FormatName(format), b.File(format)), format);
        card->DeleteRecord(0);
        const std::string out = m_dir.File("out." + FormatName(format));
        card->SaveFile(out, format);

        const Bytes written = ReadBytes(out);
        EXPECT_EQ(LinkAt(written, format, 0), cardlayout::kNoNextBlock);
        const Frame moved = FrameIn(written, format, 0);
        EXPECT_EQ(CheckByte(moved), moved[cardlayout::kChecksumOffset]);
        const auto back = LoadCard(out, format);
        EXPECT_EQ(BlockSlots(*back), (Slots{{0}, {1, 2}}));
        EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
    }
}

TEST_F(SaveChain, ASaveLeftInPlaceCarriesTheLinksAWriterWouldGiveIt) {
    // A damaged card written back into its own file: the save at 0 stays where it is but links
    // to 2 (its size says nothing, and 2 held no block of a save when it was read). Once the
    // save at 1 is deleted, the chain behind moves up and ends at 2.
    CardBuilder b;
    b.Save(0, One(1)).Save(1, One(2)).Chain({2, 3}, One(3));
    SetSizeAndLink(b, 0, 0, 2);
    const std::string own = Write("own.mcd", b.File(kFormatMCD));
    auto card = LoadCard(own, kFormatMCD);
    ASSERT_EQ(BlockSlots(*card), (Slots{{0}, {1}, {2, 3}}));
    card->DeleteRecord(1);
    card->SaveFile(own, kFormatMCD);

    const Bytes written = ReadBytes(own);
    EXPECT_EQ(LinkAt(written, kFormatMCD, 0), cardlayout::kNoNextBlock);
    const auto back = LoadCard(own, kFormatMCD);
    EXPECT_EQ(BlockSlots(*back), (Slots{{0}, {1, 2}}));
    EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
}

TEST_F(SaveChain, AMemoryLibrarySaveTakesNoMoreEntriesThanItsSizeNames) {
    // A one-block save followed by a stray last entry, and a two-block save followed by one.
    auto two = MakeChain(One(2), {0, 1});
    Frame stray = MakeFrame({.productCode = "", .saveId = "", .state = cardlayout::kStateLast});
    Frame sized = MakeFrame(One(1));
    WriteU32le(sized, kSizeOffset, cardlayout::kBlockSize);
    Bytes file = MlbEntry(sized, MakeBlock(One(1)));
    for (const Bytes& e : {MlbEntry(stray, {}), MlbEntries(two), MlbEntry(stray, {})}) {
        file.insert(file.end(), e.begin(), e.end());
    }
    const auto card = LoadCard(Write("lib.mlb", file), kFormatMLB);
    EXPECT_EQ(BlockSlots(*card), (Slots{{0}, {2, 3}}));

    // Written to an image, each chain is as long as its size field.
    const std::string image = m_dir.File("out.mcd");
    card->SaveFile(image, kFormatMCD);
    EXPECT_EQ(BlockSlots(*LoadCard(image, kFormatMCD)), (Slots{{0}, {1, 2}}));
}

TEST_F(SaveChain, TheCardsOwnFileInAnotherContainerIsWrittenWhole) {
    // A bare image that was read from a file named .mem and is written back into it as a
    // Virtual Game Station file.
    CardBuilder b;
    b.Save(0, One(1)).Chain({3, 4}, One(2));
    const std::string own = Write("card.mem", b.File(kFormatMCD));
    auto card = LoadCard(own, kFormatMCD);
    card->SaveFile(own, kFormatMEM);

    const Bytes written = ReadBytes(own);
    ASSERT_EQ(written.size(), kMemHeaderSize + cardlayout::kImageSize);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{'V', 'g', 's', 'M'}));
    EXPECT_EQ(Bytes(written.begin() + kMemHeaderSize, written.begin() + kMemHeaderSize + 2),
              (Bytes{'M', 'C'}));
    const auto back = LoadCard(own, kFormatMEM);
    EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
    EXPECT_EQ(BlockSlots(*back), (Slots{{0}, {1, 2}}));
}

TEST_F(SaveChain, AnotherFileThatPlainlyHoldsAnotherContainerIsWrittenWhole) {
    // A DexDrive file with a save; a bare image card is written into it as a Bleem file.
    const std::string other = Write("other.gme", CardBuilder().Save(0, One(1)).File(kFormatGME));
    Bytes gme = ReadBytes(other);
    std::copy_n("123-456-STD", 11, gme.begin());
    WriteBytes(other, gme);
    CardBuilder b;
    b.Save(0, One(2));
    auto card = LoadCard(Write("card.mcd", b.File(kFormatMCD)), kFormatMCD);
    card->SaveFile(other, kFormatMCD);

    const Bytes written = ReadBytes(other);
    ASSERT_EQ(written.size(), cardlayout::kImageSize) << "one bare image, not half of each";
    EXPECT_EQ(LiveSaveBlocks(*LoadCard(other, kFormatMCD)), LiveSaveBlocks(*card));
}

} // namespace
