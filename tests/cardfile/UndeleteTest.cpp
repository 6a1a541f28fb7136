/*
 * These tests build card images in memory, write them to a temporary directory, load them as
 * CMemCard and call Undelete with a record index. The answer is checked three ways: the
 * UndeleteResult and its refusal text, the record and card flags in memory, and in most restoring
 * tests the card after SaveFile and a fresh LoadCard. A restored save must survive that round
 * trip, while a refused one must leave the card unmodified. Builder calls apply in order, so a
 * later chain overwrites the frames of an earlier one, which is how a taken block is staged. The
 * last test repeats the round trip on copies of real cards.
 */
#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Saves the console deleted: brought back in use when every block they need is still theirs,
// refused with the block and the save that took it otherwise.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using cardlayout::Frame;
using Outcome = UndeleteResult::Outcome;

// XORed into a right check byte, this makes CheckErrors report exactly 0x5A for that block, a
// value that cannot be mistaken for the 0 of a right one.
constexpr std::uint8_t kBadCheck = 0x5A;

// UndeleteRefusal takes a text conversion as its second argument; this one changes nothing, so the
// expected messages can be written out literally.
std::string AsIs(std::string_view bytes) {
    return std::string(bytes);
}

// State 0xA1 marks the first block of a save the console deleted, the counterpart of 0x51 in use.
// The default number differs from the one in Live, so that two saves on one card are not the same
// save twice.
SaveSpec Deleted(const std::string& title, int n = 1) {
    SaveSpec s = NumberedSave(n);
    s.title = title;
    s.state = 0xA1;
    return s;
}

SaveSpec Live(const std::string& title, int n = 2) {
    SaveSpec s = NumberedSave(n);
    s.title = title;
    return s;
}

// The link must be written before the check byte is computed, because the check covers it; the
// other order would leave a wrong check byte.
Frame WithLink(Frame f, std::uint16_t next) {
    WriteU16le(f, cardlayout::kNextBlockOffset, next);
    f[cardlayout::kChecksumOffset] = CheckByte(f);
    return f;
}

// Gives the states in chain order, not in card order: 0x51 for the first block, 0x52 for one in
// the middle, 0x53 for the last. A save of one block has just 0x51.
std::vector<std::uint8_t> States(const CMemRecord& rec) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < rec.BlockCount(); ++i) {
        out.push_back(rec.BlockFrame(i)[cardlayout::kStateOffset]);
    }
    return out;
}

// How far each block's check byte is from the XOR it should be: 0 for a right one.
std::vector<std::uint8_t> CheckErrors(const CMemRecord& rec) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < rec.BlockCount(); ++i) {
        const Frame& f = rec.BlockFrame(i);
        // XOR promotes both bytes to int, hence the cast back to one byte.
        out.push_back(static_cast<std::uint8_t>(f[cardlayout::kChecksumOffset] ^ CheckByte(f)));
    }
    return out;
}

// GoogleTest makes a new fixture object for each test, so no test sees the files of another.
// Within one test, each Load writes over the card.mcd of the one before.
class Undelete : public testing::Test {
protected:
    std::unique_ptr<CMemCard> Load(const CardBuilder& b) {
        // The path is kept in the fixture so that a test can save the card back over the file it
        // was loaded from.
        path = dir.File("card.mcd");
        WriteBytes(path, b.File(kFormatMCD));
        return LoadCard(path, kFormatMCD);
    }

    TempDir dir;
    std::string path;
};

TEST_F(Undelete, ADeletedSaveComesBackInUseAndIsWrittenSo) {
    struct Case {
        const char* name;
        std::vector<int> positions;
        std::vector<std::uint8_t> restored;
        bool bBadCheckInSecond;
    };
    // The positions are in chain order, so {2, 6, 4} links block 2 to 6 and 6 to 4. Block 4 is
    // therefore the last and gets 0x53, although it lies before block 6 on the card.
    const Case cases[] = {
        {"one block", {1}, {0x51}, false},
        {"a chain out of order", {2, 6, 4}, {0x51, 0x52, 0x53}, false},
        {"a chain with a wrong check byte", {1, 2}, {0x51, 0x53}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardBuilder b;
        // Block 0 goes to the live save, so it is record 0 and the deleted save is record 1,
        // wherever the rest of its chain lies.
        b.Chain({0}, Live("KEEP")).Chain(c.positions, Deleted("BACK"));
        if (c.bBadCheckInSecond) {
            const std::size_t at =
                cardlayout::DirFrameOffset(c.positions[1]) + cardlayout::kChecksumOffset;
            // The byte is read from the image the chain was just written to, so the poke has to
            // follow the Chain calls.
            b.Poke(at, {static_cast<std::uint8_t>(b.Image()[at] ^ kBadCheck)});
        }
        auto card = Load(b);
        // Taken before the restore, since the same record is changed in place by it.
        const std::vector<std::uint8_t> errors = CheckErrors(*card->LiveRecord(1));
        ASSERT_TRUE(card->LiveRecord(1)->IsConsoleDeleted());
        ASSERT_EQ(card->CountConsoleDeleted(), 1);

        const UndeleteResult r = card->Undelete(1);

        ASSERT_TRUE(r.IsRestored()) << UndeleteRefusal(r, AsIs);
        EXPECT_EQ(UndeleteRefusal(r, AsIs), "");
        const CMemRecord& rec = *card->LiveRecord(1);
        EXPECT_FALSE(rec.IsConsoleDeleted());
        EXPECT_EQ(States(rec), c.restored);
        // Going from 0xA3 to 0x53 flips the bits 0xF0 in the state, so the stored check byte has
        // to flip the same bits. An error of 0x5A then stays 0x5A; computing the byte afresh would
        // turn it into 0 and hide the damage.
        EXPECT_EQ(CheckErrors(rec), errors); // right stays right, wrong stays as wrong
        EXPECT_EQ(rec.m_bChanged, 1);
        EXPECT_EQ(card->m_bModified, 1);
        EXPECT_EQ(card->CountConsoleDeleted(), 0);
        // Only the restored record is marked as changed, not its neighbour.
        EXPECT_EQ(card->LiveRecord(0)->m_bChanged, 0);

        card->SaveFile(path, kFormatMCD);
        const auto back = LoadCard(path, kFormatMCD);
        EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
        EXPECT_EQ(States(*back->LiveRecord(1)), c.restored);
        EXPECT_EQ(CheckErrors(*back->LiveRecord(1)), errors);
    }
}

TEST_F(Undelete, ASaveWhoseBlockAnotherSaveTookIsRefusedNamingIt) {
    struct Case {
        const char* name;
        CardBuilder card;
        Outcome outcome;
        int nBlock;
        std::string message;
    };
    // In the first three cases the later chain replaces the directory frame of a shared block, so
    // the refusal can name a new owner, even one that is itself deleted. In the last case the
    // frame is a free one with no owner to name, which gives BlockLost instead of BlockTaken.
    const Case cases[] = {
        {"a live save written over its second block",
         CardBuilder().Chain({1, 2, 3}, Deleted("GONE")).Chain({2}, Live("TAKER")),
         Outcome::BlockTaken, 2, "\"GONE\" cannot be restored: block 2 is now used by \"TAKER\"."},
        {"the last block of a live chain",
         CardBuilder().Chain({4, 6}, Deleted("GONE")).Chain({5, 6}, Live("TAKER")),
         Outcome::BlockTaken, 6, "\"GONE\" cannot be restored: block 6 is now used by \"TAKER\"."},
        {"a save deleted later",
         CardBuilder().Chain({1, 2}, Deleted("GONE")).Chain({2}, Deleted("LATER", 3)),
         Outcome::BlockTaken, 2, "\"GONE\" cannot be restored: block 2 is now used by \"LATER\"."},
        {"a block freed since",
         CardBuilder().Chain({1, 2}, Deleted("GONE")).Frame(2, cardlayout::kFreeFrame),
         Outcome::BlockLost, 2, "\"GONE\" cannot be restored: block 2 is no longer part of it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = Load(c.card);
        const CMemRecord& gone = *card->LiveRecord(0);
        ASSERT_EQ(gone.m_strTitle, "GONE");
        // A refusal has to come before any change, so the blocks, both flags and the deleted state
        // are compared with how they were on loading.
        const auto before = LiveSaveBlocks(*card);

        const UndeleteResult r = card->Undelete(0);

        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.nBlock, c.nBlock);
        EXPECT_EQ(UndeleteRefusal(r, AsIs), c.message);
        EXPECT_TRUE(gone.IsConsoleDeleted());
        EXPECT_EQ(gone.m_bChanged, 0);
        EXPECT_EQ(card->m_bModified, 0);
        EXPECT_EQ(LiveSaveBlocks(*card), before);
    }
}

// A console that clears the links of a deleted save leaves its further blocks right after the
// first, owned by nobody; its size field names how many.
CardBuilder ClearedLinks() {
    CardBuilder b;
    const auto parts = MakeChain(Deleted("CLEARED"), {0, 1, 2});
    for (int i = 0; i < 3; ++i) {
        const auto& part = parts[static_cast<std::size_t>(i)];
        // WithLink also sets the check byte right for the changed link, so these frames differ
        // from a normal deleted chain in their links alone.
        b.Frame(i, WithLink(part.frame, cardlayout::kNoNextBlock)).Block(i, part.block);
    }
    return b.Chain({3}, Live("KEEP"));
}

TEST_F(Undelete, ASaveWhoseLinksWereClearedTakesBackTheBlocksAfterIt) {
    auto card = Load(ClearedLinks());
    // With no links to follow, loading gives the deleted save its first block only; blocks 1 and 2
    // end up among the orphans until Undelete claims them.
    ASSERT_EQ(BlockSlots(*card), (std::vector<std::vector<int>>{{0}, {3}}));
    ASSERT_EQ(card->m_orphans.size(), 2u);

    const UndeleteResult r = card->Undelete(0);

    ASSERT_TRUE(r.IsRestored()) << UndeleteRefusal(r, AsIs);
    EXPECT_EQ(BlockSlots(*card), (std::vector<std::vector<int>>{{0, 1, 2}, {3}}));
    EXPECT_TRUE(card->m_orphans.empty());
    EXPECT_EQ(card->LiveRecord(0)->m_sizeNote, savechain::SizeNote::Agrees);
    card->SaveFile(path, kFormatMCD);
    const auto back = LoadCard(path, kFormatMCD);
    EXPECT_EQ(BlockSlots(*back), (std::vector<std::vector<int>>{{0, 1, 2}, {3}}));
    EXPECT_EQ(States(*back->LiveRecord(0)), (std::vector<std::uint8_t>{0x51, 0x52, 0x53}));
    EXPECT_EQ(CheckErrors(*back->LiveRecord(0)), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
}

TEST_F(Undelete, TheBlocksASaveWhoseLinksWereClearedTakesBackAreWrittenBehindItWhileTheyFit) {
    // Any write keeps them right behind the deleted save, where Restore looks, unless the saves
    // need their room: the console counts them free.
    struct Case {
        const char* name;
        int copies; // of the live save, appended; -1: that save deleted instead
        bool bOwnFile;
        bool bRestores;
    };
    // A card has 15 blocks. With 11 copies the saves need 1 + 1 + 11 = 13, which leaves exactly
    // the two blocks that belong behind the deleted save. With 12 copies they need 14, the one
    // block left cannot hold both, and the restore fails.
    for (const Case c : {Case{"its own file, the save behind them deleted", -1, true, true},
                         Case{"a new file, the card filled but for them", 11, false, true},
                         Case{"a new file, the saves needing their room", 12, false, false}}) {
        SCOPED_TRACE(c.name);
        auto card = Load(ClearedLinks());
        if (c.copies < 0) {
            card->DeleteRecord(1);
        }
        for (int i = 0; i < c.copies; ++i) {
            // The copies are made from record 1, the live save of one block, so each takes one
            // block more.
            card->AppendCopy(*card->LiveRecord(1), 4 + i);
        }
        const std::string target = c.bOwnFile ? path : dir.File("new.mcd");

        card->SaveFile(target, kFormatMCD);

        auto back = LoadCard(target, kFormatMCD);
        EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
        const UndeleteResult r = back->Undelete(0);
        EXPECT_EQ(r.IsRestored(), c.bRestores) << UndeleteRefusal(r, AsIs);
        if (c.bRestores) {
            EXPECT_EQ(BlockSlots(*back)[0], (std::vector<int>{0, 1, 2}));
        }
        if (c.bOwnFile) {
            // The card written from knows where they went, as a fresh load does.
            ASSERT_TRUE(card->Undelete(0).IsRestored());
            EXPECT_EQ(LiveSaveBlocks(*card), LiveSaveBlocks(*back));
        }
    }
}

TEST_F(Undelete, ASaveWhoseLinksWereClearedIsRefusedWhenItsBlocksAreNotAllThere) {
    {
        SCOPED_TRACE("the last block taken by a live save");
        // TAKER now owns block 2, so block 1 is the only orphan left, and the refusal must not use
        // it up.
        auto card = Load(ClearedLinks().Chain({2}, Live("TAKER", 4)));
        const UndeleteResult r = card->Undelete(0);
        EXPECT_EQ(UndeleteRefusal(r, AsIs),
                  "\"CLEARED\" cannot be restored: block 2 is now used by \"TAKER\".");
        EXPECT_EQ(card->m_orphans.size(), 1u);
    }
    {
        SCOPED_TRACE("the last block free");
        // Block 2 belongs to no save here, so there is nobody to name and the outcome is
        // BlockLost.
        auto card = Load(ClearedLinks().Frame(2, cardlayout::kFreeFrame));
        EXPECT_EQ(card->Undelete(0).outcome, Outcome::BlockLost);
    }
    {
        SCOPED_TRACE("the card filled since it was read");
        auto card = Load(ClearedLinks());
        // The orphans do not keep their room reserved, so all 12 copies are accepted. The records
        // then hold 1 + 1 + 12 = 14 of 15 blocks, and the two to be taken back no longer fit.
        for (int i = 0; i < 12; ++i) {
            card->AppendCopy(*card->LiveRecord(1), 2 + i);
        }
        const UndeleteResult r = card->Undelete(0);
        EXPECT_EQ(UndeleteRefusal(r, AsIs),
                  "\"CLEARED\" cannot be restored: the 2 blocks it takes back no longer fit on "
                  "the card.");
        EXPECT_EQ(BlockSlots(*card)[0], std::vector<int>{0});
    }
}

TEST_F(Undelete, ASaveInUseIsNotRestored) {
    auto card = Load(CardBuilder().Chain({0}, Live("KEEP")));
    const UndeleteResult r = card->Undelete(0);
    EXPECT_EQ(r.outcome, Outcome::NotDeleted);
    EXPECT_EQ(UndeleteRefusal(r, AsIs), "\"KEEP\" was not deleted on the console.");
    EXPECT_EQ(card->m_bModified, 0);
    // Index 1 is past the only record on the card; it gets the same answer as a save in use, not
    // an exception.
    EXPECT_EQ(card->Undelete(1).outcome, Outcome::NotDeleted);
}

// The refusal names each save as the lists show it, whichever front end prints it.
TEST_F(Undelete, TheRefusalNamesTheSavesByTheirDisplayTitles) {
    // The stored titles are raw bytes set per block after the chain that owns it, while the
    // messages are expected to hold the converted text.
    auto card = Load(CardBuilder()
                         .Chain({0}, Live("", 1))
                         .Title(0, kTekkenSjis)
                         .Chain({1, 2}, Deleted("", 2))
                         .Title(1, kTekken2Sjis)
                         .Chain({2}, Live("", 3))
                         .Title(2, kTekkenSjis));
    EXPECT_EQ(UndeleteRefusal(card->Undelete(0)),
              "\"" + kTekkenText + "\" was not deleted on the console.");
    EXPECT_EQ(UndeleteRefusal(card->Undelete(1)), "\"" + kTekken2Text +
                                                      "\" cannot be restored: block 2 is now "
                                                      "used by \"" +
                                                      kTekkenText + "\".");
}

TEST_F(Undelete, AMemoryLibraryFileIsWrittenWithoutTheSavesTheConsoleDeleted) {
    auto card = Load(CardBuilder().Chain({0}, Live("KEEP")).Chain({1, 2}, Deleted("GONE")));
    const std::string mlb = dir.File("card.mlb");
    card->SaveFile(mlb, kFormatMLB);
    const auto back = LoadCard(mlb, kFormatMLB);
    ASSERT_EQ(back->CountLiveRecords(), 1);
    EXPECT_EQ(back->LiveRecord(0)->m_strTitle, "KEEP");
    // The size shows that the deleted save is absent from the file itself, not just skipped when
    // it is read.
    EXPECT_EQ(fs::file_size(mlb), kMlbEntrySize);

    // Writing the library file leaves the deleted save in the loaded card, so it can still be
    // restored and then goes into the next write.
    ASSERT_TRUE(card->Undelete(1).IsRestored());
    card->SaveFile(mlb, kFormatMLB);
    EXPECT_EQ(LiveSaveBlocks(*LoadCard(mlb, kFormatMLB)), LiveSaveBlocks(*card));
}

// Real cards with saves their consoles deleted: each one restored and written back into a copy
// of its own file comes back in use, every block and every other save as it was.
TEST_F(Undelete, EveryDeletedSaveOfTheRealCardsThatCanComeBackDoes) {
    if (FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    struct Case {
        const char* file;
        int nIndex;
        int nBlocks;
    };
    // nIndex counts the records of the loaded card, and nBlocks is the length of the save after it
    // was restored and read again.
    const Case cases[] = {
        {"one-deleted.mcr", 1, 1},
        {"deleted-jp-title-no-nul.mcr", 2, 1},
        {"deleted-jp-title-no-nul.mcr", 5, 2},
        {"deleted-chain-cleared-links.mcd", 0, 3},
        {"dexdrive-fragmented-chain.gme", 0, 2},
        {"dexdrive-fragmented-chain.gme", 1, 2},
        {"dexdrive-fragmented-chain.gme", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " save " + std::to_string(c.nIndex));
        const CardFormat format = CardFormatFromExtension(FileExtension(c.file));
        const std::string own = dir.File(c.file);
        // Some cards appear in several cases, and copy_file fails by default when its target
        // exists. Starting from a new copy also keeps one restore from affecting the next.
        fs::remove(own);
        fs::copy_file(FixturesDir() / c.file, own);
        // copy_file carries over the permissions, so a copy of a read-only fixture could not be
        // saved over without this.
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
        auto card = LoadCard(own, format);
        const int nDeleted = card->CountConsoleDeleted();

        const UndeleteResult r = card->Undelete(c.nIndex);

        ASSERT_TRUE(r.IsRestored()) << UndeleteRefusal(r, AsIs);
        card->SaveFile(own, format);
        const auto back = LoadCard(own, format);
        EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
        const CMemRecord& rec = *back->LiveRecord(c.nIndex);
        EXPECT_EQ(rec.BlockCount(), c.nBlocks);
        EXPECT_EQ(States(rec)[0], 0x51);
        EXPECT_EQ(CheckErrors(rec),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.nBlocks), 0));
        // Exactly one deleted save fewer: the others on the card must stay deleted.
        EXPECT_EQ(back->CountConsoleDeleted(), nDeleted - 1);
    }
}

} // namespace
