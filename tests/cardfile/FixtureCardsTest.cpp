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
using testsupport::LiveSaves;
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
    // Positions whose directory frame carries a product code, whatever its state byte says:
    // deleted saves and stale names in continuation frames count too.
    struct Expect {
        int count;
        std::string firstCode;
        std::string firstSaveId;
        int lastSlot;
    };
    const std::map<std::string, Expect> expected = {
        {"blank-mixed-free.mcr", {0, "", "", -1}},
        {"deleted-chain-cleared-links.mcd", {2, "SLUS-01040", "VAG1", 3}},
        {"deleted-jp-title-no-nul.mcr", {6, "SCUS-94163", "FF7-S01", 5}},
        {"dexdrive-fragmented-chain.gme", {15, "_COMPRESS0", "1", 14}},
        {"dexdrive-short.gme", {1, "SLUS-00067", "DRAX01", 0}},
        {"dexdrive-zero-header.gme", {1, "SLUS-01032", "DMR0", 0}},
        {"full-15-saves-jp.mcr", {15, "SLES-02398", "GRA-S03", 14}},
        {"jp-titles-reserved-bytes.mcd", {10, "SLPS-00093", "", 13}},
        {"memcardpro-gt2-chains.mcd", {5, "SCES-02380", "GAME", 12}},
        {"one-deleted.mcr", {2, "SCES-00869", "FF7-S06", 1}},
        {"three-block-ff-free.mcd", {1, "SLUS-01040", "VAG1", 0}},
        {"two-block-saves.mcr", {2, "SLUS-01013", "1C+1", 2}},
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

TEST_F(FixtureCards, EveryCardSurvivesSavingToACopyAndToItself) {
    for (const auto& file : ListFixtureCards()) {
        SCOPED_TRACE(file.filename().string());
        const CardFormat format = FormatOf(file);
        auto card = LoadCard(file.string(), format);
        const auto saves = LiveSaves(*card);

        testsupport::TempDir dir;
        const std::string copy = dir.File("copy." + FormatName(format));
        card->SaveFile(copy, format);
        EXPECT_EQ(LiveSaves(*LoadCard(copy, format)), saves);

        // Unchanged and back into a copy of its own file: an update in place.
        const std::string own = dir.File(file.filename().string());
        fs::copy_file(file, own);
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
        auto ownCard = LoadCard(own, format);
        ownCard->SaveFile(own, format);
        EXPECT_EQ(LiveSaves(*LoadCard(own, format)), saves);
    }
}

} // namespace
