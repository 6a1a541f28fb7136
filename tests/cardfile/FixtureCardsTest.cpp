#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Real cards made by consoles, emulators and card adaptors.
namespace {

namespace fs = std::filesystem;
using testsupport::LiveSaveBlocks;
using testsupport::LoadCard;

CardFormat FormatOf(const fs::path& file) {
    return CardFormatFromExtension(FileExtension(file.string()));
}

std::vector<fs::path> ListFixtureCards() {
    std::vector<fs::path> cards;
    for (const auto& e : fs::directory_iterator(testsupport::FixturesDir())) {
        if (e.path().extension() != ".md") {
            cards.push_back(e.path());
        }
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

class FixtureCards : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::FixturesDir().empty()) {
            GTEST_SKIP() << "no fixture cards beside the repository";
        }
    }
};

TEST_F(FixtureCards, EveryCardLoadsWithTheSavesItsDirectoryNames) {
    // Positions whose directory frame carries a product code, whatever its state byte says
    // (deleted saves count too), except the further blocks of saves that run over several:
    // those belong to their first block, stale names in their frames or not.
    struct Expect {
        int count;
        std::string firstCode;
        std::string firstSaveId;
        int lastSlot;
        int blocks;
    };
    const std::map<std::string, Expect> expected = {
        {"blank-mixed-free.mcr", {0, "", "", -1, 0}},
        {"deleted-chain-cleared-links.mcd", {2, "SLUS-01040", "VAG1", 3, 2}},
        {"deleted-jp-title-no-nul.mcr", {6, "SCUS-94163", "FF7-S01", 5, 7}},
        {"dexdrive-fragmented-chain.gme", {7, "_COMPRESS0", "1", 12, 15}},
        {"dexdrive-short.gme", {1, "SLUS-00067", "DRAX01", 0, 1}},
        {"dexdrive-zero-header.gme", {1, "SLUS-01032", "DMR0", 0, 1}},
        {"full-15-saves-jp.mcr", {15, "SLES-02398", "GRA-S03", 14, 15}},
        {"jp-titles-reserved-bytes.mcd", {10, "SLPS-00093", "", 13, 14}},
        {"memcardpro-gt2-chains.mcd", {5, "SCES-02380", "GAME", 12, 15}},
        {"one-deleted.mcr", {2, "SCES-00869", "FF7-S06", 1, 2}},
        {"three-block-ff-free.mcd", {1, "SLUS-01040", "VAG1", 0, 3}},
        {"two-block-saves.mcr", {2, "SLUS-01013", "1C+1", 2, 4}},
    };
    for (const auto& file : ListFixtureCards()) {
        SCOPED_TRACE(file.filename().string());
        auto card = LoadCard(file.string(), FormatOf(file));
        const auto it = expected.find(file.filename().string());
        if (it == expected.end()) {
            continue; // a card added later: loading it without an error is all we know
        }
        const Expect& e = it->second;
        ASSERT_EQ(card->m_nCount, e.count);
        ASSERT_EQ(card->m_records.size(), static_cast<std::size_t>(e.count));
        EXPECT_EQ(card->CountLiveBlocks(), e.blocks);
        if (e.count == 0) {
            EXPECT_EQ(card->m_pCurRecord, nullptr);
            continue;
        }
        EXPECT_EQ(card->m_pCurRecord, card->m_records.front().get());
        EXPECT_EQ(card->m_records.front()->m_strProductCode, e.firstCode);
        EXPECT_EQ(card->m_records.front()->m_strSaveId, e.firstSaveId);
        EXPECT_EQ(card->m_records.back()->m_nSlot, e.lastSlot);
    }
}

TEST_F(FixtureCards, SavesOverSeveralBlocksAreFoundThroughTheirLinks) {
    // Per save, the positions of its blocks in link order. The DexDrive card has a live save
    // that skips a position taken by a deleted one, and stale names in its middle frames; the
    // other card's deleted save had its links cleared, so its last two blocks belong to no one.
    const std::map<std::string, std::vector<std::vector<int>>> expected = {
        {"memcardpro-gt2-chains.mcd", {{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}, {10}, {11}, {12, 13, 14}}},
        {"dexdrive-fragmented-chain.gme",
         {{0, 1}, {2, 4}, {3}, {5}, {6, 7, 9, 10, 11}, {8}, {12, 13, 14}}},
        {"deleted-chain-cleared-links.mcd", {{0}, {3}}},
    };
    for (const auto& [name, saves] : expected) {
        SCOPED_TRACE(name);
        const fs::path file = testsupport::FixturesDir() / name;
        EXPECT_EQ(testsupport::BlockSlots(*LoadCard(file.string(), FormatOf(file))), saves);
    }
}

TEST_F(FixtureCards, EveryCardSurvivesSavingToACopyAndToItself) {
    for (const auto& file : ListFixtureCards()) {
        SCOPED_TRACE(file.filename().string());
        const CardFormat format = FormatOf(file);
        auto card = LoadCard(file.string(), format);
        const auto saves = LiveSaveBlocks(*card);

        testsupport::TempDir dir;
        const std::string copy = dir.File("copy." + FormatName(format));
        card->SaveFile(copy, format);
        EXPECT_EQ(LiveSaveBlocks(*LoadCard(copy, format)), saves);

        // Unchanged and back into a copy of its own file: an update in place.
        const std::string own = dir.File(file.filename().string());
        fs::copy_file(file, own);
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
        auto ownCard = LoadCard(own, format);
        ownCard->SaveFile(own, format);
        EXPECT_EQ(LiveSaveBlocks(*LoadCard(own, format)), saves);
    }
}

TEST_F(FixtureCards, DeletingASaveKeepsEveryBlockOfTheOthers) {
    // The first, a middle and the last save in turn: the others move, many of them over
    // several blocks, and must come back whole, their frames linked to their new positions with
    // check bytes that stay right.
    for (const auto& file : ListFixtureCards()) {
        const CardFormat format = FormatOf(file);
        const int count = LoadCard(file.string(), format)->CountLiveRecords();
        for (const int victim : {0, count / 2, count - 1}) {
            if (victim < 0) {
                continue;
            }
            SCOPED_TRACE(file.filename().string() + ", save " + std::to_string(victim));
            testsupport::TempDir dir;
            const std::string own = dir.File(file.filename().string());
            fs::copy_file(file, own);
            fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
            auto card = LoadCard(own, format);
            card->DeleteRecord(victim);

            card->SaveFile(own, format);

            auto back = LoadCard(own, format);
            EXPECT_EQ(LiveSaveBlocks(*back), LiveSaveBlocks(*card));
            EXPECT_EQ(back->CountLiveBlocks(), card->CountLiveBlocks());
            const testsupport::Bytes written = testsupport::ReadBytes(own);
            for (int p = 0; p < back->CountLiveBlocks(); ++p) {
                const std::size_t at = testsupport::FrameAt(format, p);
                cardlayout::Frame f;
                std::copy_n(written.begin() + static_cast<long>(at), f.size(), f.begin());
                EXPECT_EQ(testsupport::CheckByte(f), f[cardlayout::kChecksumOffset]) << p;
            }
        }
    }
}

} // namespace
