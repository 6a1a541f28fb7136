#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// Block 0 from frame 16 on, of a card file in that container.
testsupport::Bytes Block0Tail(const testsupport::Bytes& file, CardFormat format) {
    const std::size_t at = testsupport::FrameAt(format, 0) - 128 + 0x800;
    if (file.size() < at + 6144) {
        return {};
    }
    return {file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 6144)};
}

// What Restore makes of each save in turn, on a fresh load of the file each time: whether it
// restores, its message, and (as a hash, to keep a failure readable) the saves the card then
// lists, block by block.
std::vector<std::string> RestoreEach(const std::string& path, CardFormat format) {
    std::vector<std::string> out;
    const int count = LoadCard(path, format)->CountLiveRecords();
    for (int i = 0; i < count; ++i) {
        auto card = LoadCard(path, format);
        const UndeleteResult result = card->Undelete(i);
        std::uint64_t h = 14695981039346656037ull;
        for (const auto& save : LiveSaveBlocks(*card)) {
            for (const auto& [frame, block] : save) {
                for (const std::uint8_t b : frame) {
                    h = (h ^ b) * 1099511628211ull;
                }
                for (const std::uint8_t b : block) {
                    h = (h ^ b) * 1099511628211ull;
                }
            }
            h = (h ^ 0x100) * 1099511628211ull;
        }
        out.push_back(std::to_string(i) + ": " + UndeleteRefusal(result) + " " + std::to_string(h));
    }
    return out;
}

TEST_F(FixtureCards, EveryContainerKeepsBlock0AndWhatRestoreTakesBack) {
    // Into a new file of every image container: frames 16..63 of block 0 as the card has them
    // (one card's write-test frame is not the usual one), and the deleted blocks no save claims
    // right behind the deleted save they belong to, so that Restore does the same after.
    bool sawOrphans = false;
    for (const auto& file : ListFixtureCards()) {
        const CardFormat from = FormatOf(file);
        const testsupport::Bytes tail = Block0Tail(testsupport::ReadBytes(file.string()), from);
        ASSERT_EQ(tail.size(), 6144u) << file;
        const auto restored = RestoreEach(file.string(), from);
        sawOrphans = sawOrphans || !LoadCard(file.string(), from)->m_orphans.empty();
        for (const CardFormat to : testsupport::ImageFormats()) {
            SCOPED_TRACE(file.filename().string() + " as " + FormatName(to));
            testsupport::TempDir dir;
            const std::string path = dir.File("new." + FormatName(to));
            LoadCard(file.string(), from)->CreateFile(path, to);

            EXPECT_EQ(Block0Tail(testsupport::ReadBytes(path), to), tail);
            EXPECT_EQ(RestoreEach(path, to), restored);
        }
    }
    EXPECT_TRUE(sawOrphans);
}

TEST_F(FixtureCards, EveryCardKeepsTheSavesPinnedForIt) {
    // Per save: product code, save identifier, state of its first frame, and the places of its
    // blocks in order. Taken from the cards once and checked by eye against an independent
    // reader; a change to how saves are found must not change any of it.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"blank-mixed-free.mcr", {}},
        {"deleted-chain-cleared-links.mcd", {"SLUS-01040|VAG1|a1|0", "SLUS-00491|ArmyMen|51|3"}},
        {"deleted-jp-title-no-nul.mcr",
         {"SCUS-94163|FF7-S01|51|0", "SCUS-94163|FF7-S02|51|1", "SCUS-94230|-SYSTEM|a1|2",
          "SLPSP01770|.TOP.A|a1|3", "SCUS-94221|FFTA|a1|4", "SCUS-94230|-SF00000|a1|5,6"}},
        {"dexdrive-fragmented-chain.gme",
         {"_COMPRESS0|1|a1|0,1", "SLUS-00495|WARZONE|a1|2,4", "SCUS-94163|FF7-S13|a1|3",
          "SCUS-94163|FF7-S14|a1|5", "SCUS-94194|GT|51|6,7,9,10,11", "SCUS-94163|FF7-S12|a1|8",
          "SCUS-94194|RT|51|12,13,14"}},
        {"dexdrive-short.gme", {"SLUS-00067|DRAX01|51|0"}},
        {"dexdrive-zero-header.gme", {"SLUS-01032|DMR0|51|0"}},
        {"full-15-saves-jp.mcr",
         {"SLES-02398|GRA-S03|51|0", "SCES-01237|TEKKEN-3|51|1", "SLES-00049|pas63544|51|2",
          "SLES-00524|DRAX00|51|3", "SLPS-00026|pas51582|51|4", "SLES-00049|pas62212|51|5",
          "SLPM-86023|DRAX00|51|6", "SLPSP02124|GRA-S02|51|7", "SLES-02398|GRA-S04|51|8",
          "SCES-00005|<TEKKEN>|51|9", "SLES-00524|DRAX02|51|10", "SLPS-00040|<TEKKEN>|51|11",
          "SLPS-00300|TEKKEN-2|51|12", "SLUS-00213|TEKKEN-2|51|13", "SLUS-00402|TEKKEN-3|51|14"}},
        {"jp-titles-reserved-bytes.mcd",
         {"SLPS-00093||51|0", "SLUS-00603|-DASH00|51|1", "SLPS-00817|POM1|51|2",
          "SLPS-01316|BPRO00|51|3", "SLPS-01261|OB2#01|51|4", "SLPS-00688|EKD2-1|51|5,6,7",
          "SLPSP91154|BEST0400|51|8", "SLUS-00594|G03u1@LA|51|9", "SLUS-01040|VAG1|51|10,11,12",
          "SCUS-94236|TOMBA-00|51|13"}},
        {"memcardpro-gt2-chains.mcd",
         {"SCES-02380|GAME|51|0,1,2,3", "SCES-02380|REPLAY|51|4,5,6,7,8,9",
          "SLES-00016|29573D72|51|10", "SLES-02055|THPSGT5|51|11",
          "SLES-02055|THPSVKO|51|12,13,14"}},
        {"one-deleted.mcr", {"SCES-00869|FF7-S06|51|0", "SCES-00869|FF7-S02|a1|1"}},
        {"three-block-ff-free.mcd", {"SLUS-01040|VAG1|51|0,1,2"}},
        {"two-block-saves.mcr", {"SLUS-01013|1C+1|51|0,1", "SLUS-01013|1B-1|51|2,3"}},
    };
    for (const auto& file : ListFixtureCards()) {
        SCOPED_TRACE(file.filename().string());
        const auto it = expected.find(file.filename().string());
        if (it == expected.end()) {
            continue;
        }
        const auto card = LoadCard(file.string(), FormatOf(file));
        std::vector<std::string> saves;
        for (const auto& rec : card->m_records) {
            char state[3];
            std::snprintf(state, sizeof state, "%02x", rec->m_frame[cardlayout::kStateOffset]);
            std::string s = rec->m_strProductCode + "|" + rec->m_strSaveId + "|" + state + "|";
            for (int i = 0; i < rec->BlockCount(); ++i) {
                s += (i == 0 ? "" : ",") + std::to_string(rec->BlockSlot(i));
            }
            saves.push_back(s);
        }
        EXPECT_EQ(saves, it->second);
    }
}

// The title of every save as the lists show it, taken from the cards once and read by eye (kana,
// kanji, full-width and single-byte text). kAsBefore marks the titles that read exactly as the
// ASCII title the rules compare: those written in full-width letters, digits, spaces and the
// few punctuation marks it converts. The others read differently from it, and rightly.
TEST_F(FixtureCards, EveryCardShowsTheTitlesPinnedForIt) {
    constexpr bool kAsBefore = true;
    constexpr bool kNew = false;
    struct Title {
        std::string text;
        bool asBefore;
    };
    const std::map<std::string, std::vector<Title>> expected = {
        {"blank-mixed-free.mcr", {}},
        {"deleted-chain-cleared-links.mcd",
         {{"VAGRANT STORY FILE 1   00:23:29", kAsBefore}, {"Army Men 3D", kAsBefore}}},
        {"deleted-jp-title-no-nul.mcr",
         {{"FF7/SAVE01/23:53", kNew},
          {"FF7/SAVE02/25:53", kNew},
          {"Frontier Alex’s SystemData", kNew},
          {"テイルズ オブ ファンタジア No 1 Lv  3   0:13", kNew},
          {"FFT FILE01 00:27:46", kAsBefore},
          {"Frontier No01 Blue      0:20", kAsBefore}}},
        {"dexdrive-fragmented-chain.gme",
         {{"GT COMPRESSED", kNew},
          {"WARZONE", kAsBefore},
          {"FF7/SAVE13/23:59", kNew},
          {"FF7/SAVE14/34:05", kNew},
          {"GT game data", kAsBefore},
          {"FF7/SAVE12/32:58", kNew},
          {"GT replay data", kAsBefore}}},
        {"dexdrive-short.gme", {{"CASTLEVANIA-2 PHOENIX 208%", kNew}}},
        {"dexdrive-zero-header.gme", {{"Digi 1onFou", kNew}}},
        {"full-15-saves-jp.mcr",
         {{"GRANDIA-4 PORT DE PARM   0:08", kNew},
          {"[TEKKEN 3]  THE BATTLE BEGINS!!", kNew},
          {"Rayman pas 000%", kNew},
          {"CASTLEVANIA-1 PASS 3%", kNew},
          {"Rayman pas 000%", kNew},
          {"Rayman pas 000%", kNew},
          {"ドラキュラX-1 PASS 城入り口 2%", kNew},
          {"グランディア [3] パームの港   0時間08分", kNew},
          {"GRANDIA-5 PORT DE PARM   0:09", kNew},
          {"True fighters love TEKKEN !", kAsBefore},
          {"CASTLEVANIA-3 PASS 3%", kNew},
          {"真の格闘ゲームファンを熱くさせる![鉄拳]", kNew},
          {"激闘再開!!最強のポリゴン格闘ゲーム[鉄拳2]", kNew},
          {"[TEKKEN2]", kNew},
          {"[TEKKEN 3]  THE BATTLE BEGINS!!", kNew}}},
        {"jp-titles-reserved-bytes.mcd",
         {{"おーちゃんのお絵かきロジック", kNew},
          {"MEGAMAN LEGENDS[1]03:05:51      ", kNew},
          {"こみゅにてぃぽむ 1/ああ    /LV.07/ポム02匹", kNew},
          {"Brave Prove00 Lv06 Time01:17", kAsBefore},
          {"オーバーブラッド2のセーブデータその01", kNew},
          {"孔明伝 1:四章二幕 26:37", kNew},
          {"玉繭物語01/回廊/階級24", kNew},
          {"MGS [HD] 03:51 Nuke Bldg. B2", kNew},
          {"VAGRANT STORY FILE 1   01:04:28", kAsBefore},
          {"TOMBA! [00] 001:25 P=16 Level04 ", kNew}}},
        {"memcardpro-gt2-chains.mcd",
         {{"GT2 Game File", kAsBefore},
          {"GT2 Replay File", kAsBefore},
          {"MICROMACHINES V3 (03.4.MATT)", kNew},
          {"THPS CAREER ー MATT", kNew},
          {"THPS VIDEO ー MATT", kNew}}},
        {"one-deleted.mcr", {{"FF7/SAVE06/00:33", kNew}, {"FF7/SAVE02/00:33", kNew}}},
        {"three-block-ff-free.mcd", {{"VAGRANT STORY FILE 1   00:23:29", kAsBefore}}},
        {"two-block-saves.mcr",
         {{"MANA♪-No.1-11:46Chumpy", kNew}, {"MANA--No.1-11:23Chumpy", kNew}}},
    };
    for (const auto& file : ListFixtureCards()) {
        SCOPED_TRACE(file.filename().string());
        const auto it = expected.find(file.filename().string());
        ASSERT_NE(it, expected.end()) << "a new card: pin its titles";
        const auto card = LoadCard(file.string(), FormatOf(file));
        ASSERT_EQ(card->m_records.size(), it->second.size());
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            const CMemRecord& rec = *card->m_records[i];
            const Title& want = it->second[i];
            EXPECT_EQ(rec.TitleText(), want.text) << i;
            EXPECT_EQ(rec.m_strTitle == want.text, want.asBefore) << i << ": " << rec.m_strTitle;
        }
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
