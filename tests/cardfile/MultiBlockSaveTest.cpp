/*
 * Follows saves of more than one block from file to record and back to file. Test cards are put
 * together with links between their blocks, loaded, sometimes cut down by deleting, saved, and
 * compared byte by byte or through the positions that BlockSlots reports. The parameterised tests
 * run the same three saves through every container in kAllCardFormats. The others deal with what
 * differs: card images are read by their links, a Memory Library by the order of its entries, and
 * only images are limited to 15 blocks.
 */
#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Saves that run over several blocks: found through their links, kept as one record, and
// written back with every block, wherever they end up.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using cardlayout::Block;
using cardlayout::Frame;

using Slots = std::vector<std::vector<int>>; // per record: the places of its blocks, in order

// A directory frame with just a state, a link and perhaps a (stale) product code.
Frame LinkFrame(std::uint8_t state, std::uint16_t next, const std::string& code = "") {
    // Without a code the frame has no name, and the loader starts no record from such a frame.
    Frame f = MakeFrame({.productCode = code, .saveId = "", .state = state});
    WriteU16le(f, cardlayout::kNextBlockOffset, next);
    return f;
}

Block Filled(std::uint8_t b) {
    Block block;
    block.fill(b);
    return block;
}

// Three saves: A over positions 0-2, B in one block at 3, C over 4-5. The last frame of C
// carries a wrong check byte, as some cards have.
const SaveSpec kA = NumberedSave(1);
const SaveSpec kB = NumberedSave(2);
const SaveSpec kC = NumberedSave(3);
// XOR with a value other than 0 is certain to change the byte, and the difference from the right
// check byte is the same wherever C is placed. A test can therefore expect the same error after a
// move.
constexpr std::uint8_t kBadCheck = 0x5A;

std::vector<ChainPart> PartsOfC(const std::vector<int>& positions) {
    auto parts = MakeChain(kC, positions);
    parts[1].frame[cardlayout::kChecksumOffset] ^= kBadCheck;
    return parts;
}

class MultiBlockSave : public ::testing::TestWithParam<CardFormat> {
protected:
    CardFormat Format() const { return GetParam(); }
    std::string Path() const { return dir.File("card." + FormatName(Format())); }

    // The three saves in this container, with bytes around them that the writers must keep.
    Bytes ChainCardFile() const {
        if (!IsImageFormat(Format())) {
            // Library entries stand one directly after another: three for A, one for B and two for
            // C, six in all.
            Bytes f = MlbEntries(MakeChain(kA, {0, 1, 2}));
            const Bytes b = MlbEntry(MakeFrame(kB), MakeBlock(kB));
            const Bytes c = MlbEntries(PartsOfC({4, 5}));
            f.insert(f.end(), b.begin(), b.end());
            f.insert(f.end(), c.begin(), c.end());
            return f;
        }
        CardBuilder image;
        image.Chain({0, 1, 2}, kA).Save(3, kB);
        // C goes in by single frames and blocks, since its altered check byte has to reach the
        // file; Chain is given only the save and the positions.
        const auto c = PartsOfC({4, 5});
        image.Frame(4, c[0].frame).Block(4, c[0].block).Frame(5, c[1].frame).Block(5, c[1].block);
        image.Block(9, Filled(0x33)); // stale data in a free position
        Bytes f = image.File(Format(), 0xEE);
        f.insert(f.end(), 40, 0x66);
        return f;
    }

    TempDir dir;
};

TEST_P(MultiBlockSave, LoadsEachSaveAsOneRecordWithItsBlocks) {
    WriteBytes(Path(), ChainCardFile());
    auto card = LoadCard(Path(), Format());

    ASSERT_EQ(BlockSlots(*card), (Slots{{0, 1, 2}, {3}, {4, 5}}));
    // m_nCount counts records while CountLiveBlocks counts blocks: 3 + 1 + 2 = 6.
    EXPECT_EQ(card->m_nCount, 3);
    EXPECT_EQ(card->CountLiveBlocks(), 6);
    const auto a = MakeChain(kA, {0, 1, 2});
    const CMemRecord& first = *card->m_records[0];
    EXPECT_EQ(first.BlockCount(), 3);
    EXPECT_EQ(first.m_frame, a[0].frame);
    EXPECT_EQ(first.m_strTitle, "SAVE 01"); // decoded from the first block alone
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(first.BlockFrame(i), a[static_cast<std::size_t>(i)].frame);
        EXPECT_EQ(first.BlockData(i), a[static_cast<std::size_t>(i)].block);
    }
}

TEST_P(MultiBlockSave, UnchangedCardRewritesNoBlockInUse) {
    // A block that is written again loses the change made to the file after the load.
    WriteBytes(Path(), ChainCardFile());
    auto card = LoadCard(Path(), Format());
    Bytes changed = ReadBytes(Path());
    // Positions 0 to 5 hold the six blocks in use. XOR with 0xFF changes a byte whatever its
    // value, so each frame and each block carries a mark of its own.
    for (int p = 0; p < 6; ++p) {
        changed[FrameAt(Format(), p) + 0x40] ^= 0xFF;
        changed[BlockAt(Format(), p) + 1000] ^= 0xFF;
    }
    WriteBytes(Path(), changed);

    card->SaveFile(Path(), Format());

    // The 6 matches the number of blocks in use after the save. It is 3 in the next test, where A
    // is gone, and 5 for the packed card of 2 + 1 + 2 blocks further down.
    EXPECT_EQ(ReadBytes(Path()), UpdatedInPlace(Format(), changed, {}, 6));
}

TEST_P(MultiBlockSave, DeletingTheFirstSavePacksTheOthersWithTheirLinks) {
    const Bytes before = ChainCardFile();
    WriteBytes(Path(), before);
    auto card = LoadCard(Path(), Format());
    card->DeleteRecord(0);

    card->SaveFile(Path(), Format());

    // B moves up to 0 as it was held. C takes 1-2: on a card image its frames now link 1 -> 2
    // -> end, their check bytes right where they were right and as wrong where they were
    // wrong; a Memory Library keeps its frames as they were.
    Bytes expected = before;
    PutSave(expected, Format(), 0, kB);
    const auto c = IsImageFormat(Format()) ? PartsOfC({1, 2}) : PartsOfC({4, 5});
    PutBlock(expected, Format(), 1, c[0].frame, c[0].block);
    PutBlock(expected, Format(), 2, c[1].frame, c[1].block);
    EXPECT_EQ(ReadBytes(Path()), UpdatedInPlace(Format(), expected, {}, 3));

    // Reading the file again shows that what was written leads to the same blocks the card in
    // memory still holds, now at positions counted without the deleted save.
    auto back = LoadCard(Path(), Format());
    EXPECT_EQ(BlockSlots(*back), (Slots{{0}, {1, 2}}));
    EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
}

TEST_P(MultiBlockSave, CopyToAnotherFileWritesEveryBlock) {
    WriteBytes(Path(), ChainCardFile());
    auto card = LoadCard(Path(), Format());
    card->DeleteRecord(1); // B: C moves up to 3-4

    const std::string copy = dir.File("copy." + FormatName(Format()));
    // The target does not exist yet, so blocks that have not moved, such as those of A at 0-2,
    // must be written too. Skipping them, as an update in place does, would lose them from the
    // copy.
    card->SaveFile(copy, Format());

    auto back = LoadCard(copy, Format());
    EXPECT_EQ(BlockSlots(*back), (Slots{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
}

// The label becomes part of each test's name, so it has to be unique and made of letters, digits
// and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(AllContainers, MultiBlockSave, ::testing::ValuesIn(kAllCardFormats),
                         [](const auto& param) { return GetCardFormatInfo(param.param).label; });

// Records come in the order of their first blocks, and each lists its blocks in link order: the
// chain 5 -> 2 beside a save at 3 gives {3}, {5, 2}. A position belongs to one record at most.
// That settles a shared link in favour of the earlier save and ends loops: 0 -> 1 -> 2 -> 1 stops
// after 2, because 1 is already taken.
TEST(MultiBlockSaveImage, SavesAreTracedThroughTheirLinks) {
    // A save in state 0xA1 still becomes a record when read from an image, together with its
    // linked blocks. The Memory Library test below expects no record for such an entry.
    const SaveSpec deleted = {.productCode = "SLUS-00009", .state = 0xA1};
    // A position that no chain takes starts a record only if its frame has a product code;
    // otherwise it is dropped. The state outranks the link: 0x53 ends a chain even if it links on,
    // and a 0x51 save does not continue into a block in state 0xA3. A link past position 14 also
    // ends the chain, be it 15 or 0x8001, which would be negative as a signed 16-bit number.
    const struct {
        const char* what;
        CardBuilder card;
        Slots records;
    } cases[] = {
        {"fragmented, stale names in the middle frames",
         CardBuilder()
             .Chain({6, 7, 9, 10, 11}, NumberedSave(1))
             .Poke(cardlayout::DirFrameOffset(7) + 0x0C, {'S', 'C', 'U', 'S'})
             .Poke(cardlayout::DirFrameOffset(9) + 0x0C, {'_', 'C', 'O'})
             .Save(8, NumberedSave(2)),
         {{6, 7, 9, 10, 11}, {8}}},
        {"linked backwards",
         CardBuilder().Chain({5, 2}, NumberedSave(1)).Save(3, NumberedSave(2)),
         {{3}, {5, 2}}},
        {"deleted by the console",
         CardBuilder().Chain({0, 1}, deleted).Chain({2, 3}, kA),
         {{0, 1}, {2, 3}}},
        {"next block of another life",
         CardBuilder()
             .Save(0, kA)
             .Frame(0, LinkFrame(0x51, 1, "SLUS-1"))
             .Frame(1, LinkFrame(0xA3, 0)),
         {{0}}},
        {"link to a free position",
         CardBuilder().Save(0, kA).Frame(0, LinkFrame(0x51, 1, "SLUS-1")),
         {{0}}},
        {"link beyond the card",
         CardBuilder()
             .Frame(0, LinkFrame(0x51, 15, "SLUS-1"))
             .Frame(1, LinkFrame(0x51, 0x8001, "SLUS-2"))
             .Frame(2, LinkFrame(0x53, 0xFFFF)),
         {{0}, {1}}},
        {"two saves link to one block",
         CardBuilder()
             .Frame(0, LinkFrame(0x51, 2, "SLUS-1"))
             .Frame(1, LinkFrame(0x51, 2, "SLUS-2"))
             .Frame(2, LinkFrame(0x53, 0xFFFF)),
         {{0, 2}, {1}}},
        {"links that loop",
         CardBuilder()
             .Frame(0, LinkFrame(0x51, 1, "SLUS-1"))
             .Frame(1, LinkFrame(0x52, 2))
             .Frame(2, LinkFrame(0x52, 1)),
         {{0, 1, 2}}},
        {"middle block that ends the chain",
         CardBuilder().Frame(0, LinkFrame(0x51, 1, "SLUS-1")).Frame(1, LinkFrame(0x52, 0xFFFF)),
         {{0, 1}}},
        {"last block that still links on",
         CardBuilder()
             .Frame(0, LinkFrame(0x51, 1, "SLUS-1"))
             .Frame(1, LinkFrame(0x53, 2))
             .Frame(2, LinkFrame(0x53, 0xFFFF)),
         {{0, 1}}},
        {"blocks no save claims",
         CardBuilder()
             .Frame(0, LinkFrame(0x51, 0xFFFF, "SLUS-1"))
             .Frame(1, LinkFrame(0x52, 2))
             .Frame(2, LinkFrame(0x53, 0xFFFF, "SLUS-3")),
         {{0}, {2}}},
        {"first block without a name",
         CardBuilder().Frame(0, LinkFrame(0x51, 1)).Frame(1, LinkFrame(0x53, 0xFFFF, "SLUS-2")),
         {{1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir.File("c.mcd"), c.card.Image());
        auto card = LoadCard(dir.File("c.mcd"), kFormatMCD);
        ASSERT_EQ(BlockSlots(*card), c.records);
        EXPECT_EQ(card->m_nCount, static_cast<int>(c.records.size()));
        for (const auto& r : card->m_records) {
            // m_more leaves out the first block. nSlot says where each further block was read, so
            // comparing with the image at that position catches a frame and a block taken from
            // different places.
            for (const auto& more : r->m_more) {
                const auto at = [&](std::size_t off) {
                    return c.card.Image().begin() + static_cast<long>(off);
                };
                EXPECT_TRUE(std::equal(more.frame.begin(), more.frame.end(),
                                       at(cardlayout::DirFrameOffset(more.nSlot))));
                EXPECT_TRUE(std::equal(more.block.begin(), more.block.end(),
                                       at(cardlayout::BlockOffset(more.nSlot))));
            }
        }
    }
}

TEST(MultiBlockSaveImage, UnchangedCardPacksASaveWhoseBlocksAreApart) {
    // A starts in its place but goes on two positions further; C sits where it goes and is
    // left alone, which shows in a change made to the file after the load.
    TempDir dir;
    const std::string path = dir.File("card.mcd");
    CardBuilder image;
    // A and B are interleaved, so packing shifts both: A from 0 and 2 to 0 and 1, B from 1 to 2.
    // Position 1 is overwritten with part of A although B came from there, which works because the
    // records hold their own bytes.
    image.Chain({0, 2}, kA).Save(1, kB).Chain({3, 4}, kC);
    WriteBytes(path, image.Image());
    auto card = LoadCard(path, kFormatMCD);
    ASSERT_EQ(BlockSlots(*card), (Slots{{0, 2}, {1}, {3, 4}}));
    Bytes changed = image.Image();
    changed[cardlayout::BlockOffset(4) + 7] ^= 0xFF;
    WriteBytes(path, changed);

    card->SaveFile(path, kFormatMCD);

    Bytes expected = changed;
    const auto a = MakeChain(kA, {0, 1});
    // Position 0 is expected anew because its frame now links to 1 instead of 2, though the data
    // of A there is the same.
    PutBlock(expected, kFormatMCD, 0, a[0].frame, a[0].block);
    PutBlock(expected, kFormatMCD, 1, a[1].frame, a[1].block);
    PutSave(expected, kFormatMCD, 2, kB);
    EXPECT_EQ(ReadBytes(path), UpdatedInPlace(kFormatMCD, expected, {}, 5));
    EXPECT_EQ(BlockSlots(*LoadCard(path, kFormatMCD)), (Slots{{0, 1}, {2}, {3, 4}}));
}

TEST(MultiBlockSaveMlb, FurtherEntriesFollowTheirFirstEntryDirectly) {
    // Every entry has the same data, so only the frames decide how the entries are grouped.
    const Block data = Filled(0x42);
    const Frame named = MakeFrame(kA);
    const Frame deletedNamed = MakeFrame({.state = 0xA1});
    const auto entries = [&](const std::vector<Frame>& frames) {
        Bytes f;
        for (const Frame& fr : frames) {
            const Bytes e = MlbEntry(fr, data);
            f.insert(f.end(), e.begin(), e.end());
        }
        return f;
    };
    // The link to 7 is not followed, as grouping goes by the order of the entries. The stale name
    // starts no record either, because the state is 0x52.
    const Frame mid = LinkFrame(0x52, 7, "STALE");
    const Frame last = LinkFrame(0x53, 0xFFFF);
    // The run is 1 + 15 + 1 = 17 entries. The first save takes itself and 14 more, entries 0 to
    // 14, as many blocks as a card image has; entry 15 is dropped and entry 16 starts a record of
    // its own.
    std::vector<Frame> longRun = {named};
    longRun.insert(longRun.end(), 15, mid);
    longRun.push_back(named);
    // Further entries are dropped along with a first entry that is skipped: the unnamed 0x51 entry
    // leaves its middle and last entries without an owner, so the only record there is entry 3.
    const struct {
        const char* what;
        std::vector<Frame> frames;
        Slots records;
    } cases[] = {
        {"middle and last", {named, mid, mid, last, named}, {{0, 1, 2, 3}, {4}}},
        {"a save that follows ends the run", {named, mid, named, last}, {{0, 1}, {2, 3}}},
        {"nothing after the last", {named, last, last, mid, named}, {{0, 1}, {4}}},
        {"no save before them", {mid, last, named}, {{2}}},
        {"after a skipped entry", {LinkFrame(0x51, 1), mid, last, named}, {{3}}},
        {"deleted save", {deletedNamed, LinkFrame(0xA2, 2), LinkFrame(0xA3, 0xFFFF)}, {}},
        {"at most 14 further entries",
         longRun,
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir.File("lib.mlb"), entries(c.frames));
        auto card = LoadCard(dir.File("lib.mlb"), kFormatMLB);
        ASSERT_EQ(BlockSlots(*card), c.records);
        for (const auto& r : card->m_records) {
            for (const auto& more : r->m_more) {
                EXPECT_EQ(more.frame, c.frames[static_cast<std::size_t>(more.nSlot)]);
                EXPECT_EQ(more.block, data);
            }
        }
    }
}

TEST(MultiBlockSaveConvert, ImageToMemoryLibraryAndBackIsTheSameCard) {
    TempDir dir;
    CardBuilder image;
    image.Chain({0, 1, 2}, kA).Save(3, kB).Chain({4, 5}, kC);
    WriteBytes(dir.File("card.mcd"), image.Image());

    auto card = LoadCard(dir.File("card.mcd"), kFormatMCD);
    card->SaveFile(dir.File("lib.mlb"), kFormatMLB);
    // The image is already packed, so the frames reach the library with their links unchanged, and
    // the way back has nothing to relink.
    Bytes lib = MlbEntries(MakeChain(kA, {0, 1, 2}));
    for (const Bytes& more :
         {MlbEntry(MakeFrame(kB), MakeBlock(kB)), MlbEntries(MakeChain(kC, {4, 5}))}) {
        lib.insert(lib.end(), more.begin(), more.end());
    }
    EXPECT_EQ(ReadBytes(dir.File("lib.mlb")), lib);

    auto fromLib = LoadCard(dir.File("lib.mlb"), kFormatMLB);
    EXPECT_EQ(BlockSlots(*fromLib), (Slots{{0, 1, 2}, {3}, {4, 5}}));
    fromLib->SaveFile(dir.File("back.mcd"), kFormatMCD);
    EXPECT_EQ(ReadBytes(dir.File("back.mcd")), image.Image());
}

// A record as Copy would append it, for a save of k blocks read from positions nSlot...
std::unique_ptr<CMemRecord> ChainRecord(int i, int k, int nSlot) {
    // k must be at least 1, as parts[0] supplies the first block. ChainRecord(3, 6, 7), for one,
    // covers positions 7 to 12.
    std::vector<int> positions;
    for (int j = 0; j < k; ++j) {
        positions.push_back(nSlot + j);
    }
    const auto parts = MakeChain(NumberedSave(i), positions);
    auto rec = std::make_unique<CMemRecord>();
    rec->m_frame = parts[0].frame;
    rec->m_block = parts[0].block;
    rec->Decode(nSlot);
    for (int j = 1; j < k; ++j) {
        const auto& part = parts[static_cast<std::size_t>(j)];
        rec->AddBlock(part.frame, part.block, nSlot + j);
    }
    return rec;
}

TEST(MultiBlockSaveCapacity, ImageContainersCountBlocks) {
    TempDir dir;
    CMemCard card;
    // The records need 6 + 1 + 6 + 3 = 16 blocks, one more than an image has. m_nCount stays 0,
    // since nothing was loaded; saving and deleting go by the records themselves.
    card.m_records.push_back(ChainRecord(1, 6, 0));
    card.m_records.push_back(ChainRecord(2, 1, 6));
    card.m_records.push_back(ChainRecord(3, 6, 7));
    card.m_records.push_back(ChainRecord(4, 3, 13));
    EXPECT_EQ(card.CountLiveBlocks(), 16);

    const Bytes before = NewCardFile(kFormatGME, {NumberedSave(40)});
    WriteBytes(dir.File("old.gme"), before);
    // One path already has a card, the other has no file. The capacity must be checked before the
    // target is touched, or a refused save would damage the old card or leave a new file behind.
    for (const std::string& path : {dir.File("old.gme"), dir.File("new.gme")}) {
        try {
            card.SaveFile(path, kFormatGME);
            // Reached only if SaveFile did not throw; an exception of another type leaves the test
            // and fails it too.
            ADD_FAILURE() << "saved";
        } catch (const CCardCapacityError& e) {
            EXPECT_STREQ(e.what(), "The saves on this card need 16 blocks; a card image has 15.");
        }
    }
    EXPECT_EQ(ReadBytes(dir.File("old.gme")), before);
    EXPECT_FALSE(fs::exists(dir.File("new.gme")));

    card.SaveFile(dir.File("lib.mlb"), kFormatMLB); // entries have no such limit
    EXPECT_EQ(ReadBytes(dir.File("lib.mlb")).size(), 16 * kMlbEntrySize);

    // Four saves in fifteen blocks fit; the GME header gives each block the state and the link
    // of its frame.
    card.DeleteRecord(1);
    // Without the one-block save, 6 + 6 + 3 = 15 blocks remain, which fills the image exactly.
    card.SaveFile(dir.File("old.gme"), kFormatGME);
    auto back = LoadCard(dir.File("old.gme"), kFormatGME);
    EXPECT_EQ(BlockSlots(*back), (Slots{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}, {12, 13, 14}}));
    // Positions are counted afresh after the first delete, so 1 now means the second save of six
    // blocks. What remains takes 6 + 3 = 9 blocks, at 0-5 and 6-8.
    card.DeleteRecord(1);
    card.SaveFile(dir.File("old.gme"), kFormatGME);
    const Bytes gme = ReadBytes(dir.File("old.gme"));
    for (std::size_t p = 0; p < 15; ++p) {
        // Directory frames are 128 bytes apart and position 0 has the second one, hence p + 1: its
        // frame starts at 3904 + 128 = 4032.
        const std::size_t frame = 3904 + 128 * (p + 1);
        EXPECT_EQ(gme[22 + p], gme[frame]) << p;
        // First blocks are at 0 and 6, last blocks at 5 and 8, the others below 9 are middle
        // blocks, and from 9 on the positions are free.
        EXPECT_EQ(gme[22 + p], p < 9 ? (p == 0 || p == 6   ? 0x51
                                        : p == 5 || p == 8 ? 0x53
                                                           : 0x52)
                                     : 0xA0)
            << p;
        // The header has one byte per link, equal to the low byte of the link in the frame; for
        // free positions a 0 is expected instead.
        EXPECT_EQ(gme[38 + p], p < 9 ? gme[frame + 8] : 0x00) << p;
    }
}

} // namespace
