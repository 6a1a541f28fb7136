/*
 * Loads each fixture card and checks that the text lines describing it match the table kPinned.
 * PinLines writes a card as one summary line, then one line for each record and one for each
 * orphan block, and the test joins the lines of the cards in the order the files come. Short
 * values are shown as text, with card text going through Shown, while pixels and block contents
 * are folded by Fnv and FnvIcon into 64-bit hashes. Such a hash depends on the order in which its
 * pieces are fed, so reordering the calls changes the table even when the loader gives the same
 * result.
 */
#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "PinTable.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Everything a load gives every real card, boiled down to one line per save: the loader may get
// faster, never different. The table was taken from the loader before it read whole images at
// once; set QUILLBOX_PRINT_PIN=1 to print the lines of the current code.
namespace {

namespace fs = std::filesystem;

using testsupport::Hex;
using testsupport::kFnvBasis;

// Folds bytes into the running hash h in place. A caller starts h at kFnvBasis and then feeds the
// pieces one after another, so h ends up standing for the whole sequence.
void Fnv(std::uint64_t& h, std::span<const std::uint8_t> bytes) {
    // The old h goes in as the starting value. Without it each call would begin afresh and the
    // result would tell of the last piece alone.
    h = testsupport::Fnv(bytes, h);
}

// Folds one icon into h pixel by pixel, in the order Pixels() gives them. The icon may be null,
// which is hashed as a value of its own and not passed over.
void FnvIcon(std::uint64_t& h, const CBitmap* icon) {
    if (icon == nullptr) {
        // A marker byte keeps the place of a missing icon. If nothing were added here, a record
        // with icons A, null, B would hash the same as one with A, B, null, and an icon that moved
        // to another member would go unnoticed.
        Fnv(h, std::array<std::uint8_t, 1>{0xEE});
        return;
    }
    for (const COLORREF c : icon->Pixels()) {
        // Brought to exactly 32 unsigned bits first, so that the shifts below are well defined and
        // four bytes cover the value whatever the width of COLORREF on the platform.
        const auto v = static_cast<std::uint32_t>(c);
        // Lowest byte first, taken by shifts and not from memory, so the pinned hashes hold on a
        // machine of either byte order. The value 0x00112233 is fed as 33, 22, 11, 00.
        Fnv(h, std::array<std::uint8_t, 4>{
                   static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
    }
}

// Printable ASCII as it is, every other byte as \xNN, so that any title fits in the table.
std::string Shown(const std::string& bytes) {
    std::string s;
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0x8B would reach the format below as a negative int
        // and print as ffffff8b. Cut to the size of buf, every byte from 0x80 up would then read
        // \xff, and different Japanese titles could look alike.
        const auto c = static_cast<unsigned char>(ch);
        // Backslash and bar are printable but are escaped too. The bar separates the fields of a
        // line, so a title holding one shows \x7c; the backslash begins an escape, so it becomes
        // \x5c and cannot be mistaken for one.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|') {
            s.push_back(ch);
        } else {
            // Room for exactly one escape: the backslash, the x, two hex digits and the closing
            // null.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        }
    }
    return s;
}

// Gives the lines of one card file. The format comes from the file's extension and not from its
// contents, so renaming a fixture can change how it is loaded as well as the name at the start of
// its lines.
std::vector<std::string> PinLines(const fs::path& file) {
    auto card =
        testsupport::LoadCard(file.string(), CardFormatFromExtension(FileExtension(file.string())));
    std::vector<std::string> lines;
    const std::string name = file.filename().string();
    // This line is there even for a card without saves, so that blank-mixed-free.mcr still pins
    // something. m_nCount is written as the card holds it and not taken from the size of
    // m_records, so a count that no longer agrees with the list shows up.
    lines.push_back(name + "|count " + std::to_string(card->m_nCount) + "|missing " +
                    std::to_string(card->m_nMissingBytes) + "|orphans " +
                    std::to_string(card->m_orphans.size()));
    for (const auto& rec : card->m_records) {
        // The number after the name is the record's slot, not its place in the list: in
        // jp-titles-reserved-bytes.mcd the save at 5 takes slots 5, 6 and 7, and the next line has
        // 8. Both forms of the title are pinned because they can differ, as in "FF7 SAVE01 23:53"
        // beside "FF7/SAVE01/23:53".
        std::string line = name + "|" + std::to_string(rec->m_nSlot) + "|" +
                           Shown(rec->m_strProductCode) + "|" + Shown(rec->m_strSaveId) + "|" +
                           Shown(rec->m_strTitle) + "|" + Shown(rec->TitleText()) + "|" +
                           std::to_string(rec->BlockCount()) + "|";
        // One hash runs over all blocks of the record, in the order of its chain. The same blocks
        // in another order therefore give another value.
        std::uint64_t blocks = kFnvBasis;
        for (int i = 0; i < rec->BlockCount(); ++i) {
            // The comma goes before every slot but the first, so a save in one block shows "3" and
            // the split one in dexdrive-fragmented-chain.gme shows "2,4". The slots are listed
            // because a chain followed wrongly is easier to see here than in a hash.
            line += (i == 0 ? "" : ",") + std::to_string(rec->BlockSlot(i));
            // Frame and data are fed in turn, block by block: for two blocks that is frame 0, data
            // 0, frame 1, data 1. A change in either part alters the hash.
            Fnv(blocks, rec->BlockFrame(i));
            Fnv(blocks, rec->BlockData(i));
        }
        // The three icons and m_clut share this hash, so a mismatch says that one of them changed
        // but not which. The icons are fed in a fixed order, and a null one still counts.
        std::uint64_t icons = kFnvBasis;
        FnvIcon(icons, rec->m_pIcon1.get());
        FnvIcon(icons, rec->m_pIcon2.get());
        FnvIcon(icons, rec->m_pIcon3.get());
        // Fed as bytes after the icons, so a change in m_clut is caught even when the pixels come
        // out the same.
        Fnv(icons, rec->m_clut);
        // The note is written as its number, so renumbering the values of m_sizeNote would alter
        // pinned lines although the loader behaves as before.
        line += "|icons " + Hex(icons) + "|blocks " + Hex(blocks) + "|note " +
                std::to_string(static_cast<int>(rec->m_sizeNote));
        lines.push_back(line);
    }
    // Blocks in m_orphans get lines of their own after the records, with the word orphan where a
    // record has its slot. In deleted-chain-cleared-links.mcd they are 1 and 2, between the saves
    // at 0 and 3.
    for (const CSaveBlock& o : card->m_orphans) {
        // Started anew for each orphan, so that one changed block alters its own line and leaves
        // the lines of the others as they were.
        std::uint64_t h = kFnvBasis;
        Fnv(h, o.frame);
        Fnv(h, o.block);
        lines.push_back(name + "|orphan " + std::to_string(o.nSlot) + "|" + Hex(h));
    }
    return lines;
}

// clang-format off
const char* const kPinned[] = {
    R"pin(blank-mixed-free.mcr|count 0|missing 0|orphans 0)pin",
    R"pin(deleted-chain-cleared-links.mcd|count 2|missing 0|orphans 2)pin",
    R"pin(deleted-chain-cleared-links.mcd|0|SLUS-01040|VAG1|VAGRANT STORY FILE 1   00:23:29|VAGRANT STORY FILE 1   00:23:29|1|0|icons fd68cc00d96cf4c6|blocks 962b04f2ca0e2d92|note 2)pin",
    R"pin(deleted-chain-cleared-links.mcd|3|SLUS-00491|ArmyMen|Army Men 3D|Army Men 3D|1|3|icons 8133cc7eb98dc00c|blocks 4b115c0561b39910|note 0)pin",
    R"pin(deleted-chain-cleared-links.mcd|orphan 1|3da208bd24a67105)pin",
    R"pin(deleted-chain-cleared-links.mcd|orphan 2|f9e7fcdd2174f6fb)pin",
    R"pin(deleted-jp-title-no-nul.mcr|count 6|missing 0|orphans 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|0|SCUS-94163|FF7-S01|FF7 SAVE01 23:53|FF7/SAVE01/23:53|1|0|icons c02677d7456dc143|blocks e4ad30ccb13208b4|note 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|1|SCUS-94163|FF7-S02|FF7 SAVE02 25:53|FF7/SAVE02/25:53|1|1|icons f542d9751048e30f|blocks 46b2a7bb556ebe00|note 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|2|SCUS-94230|-SYSTEM|Frontier Alex,s SystemData|Frontier Alex\xe2\x80\x99s SystemData|1|2|icons 23fb4e4f442e6e03|blocks 46df6e410d2aed0d|note 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|3|SLPSP01770|.TOP.A|eC\x8bY Iu t@\x93^WA No 1 Lv  3   0:13|\xe3\x83\x86\xe3\x82\xa4\xe3\x83\xab\xe3\x82\xba \xe3\x82\xaa\xe3\x83\x96 \xe3\x83\x95\xe3\x82\xa1\xe3\x83\xb3\xe3\x82\xbf\xe3\x82\xb8\xe3\x82\xa2 No 1 Lv  3   0:13|1|3|icons 0ae2a9bfb4398e49|blocks d85463c45fb47d6f|note 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|4|SCUS-94221|FFTA|FFT FILE01 00:27:46|FFT FILE01 00:27:46|1|4|icons b5a011f9fa5c89e9|blocks 767a1208acf5165d|note 0)pin",
    R"pin(deleted-jp-title-no-nul.mcr|5|SCUS-94230|-SF00000|Frontier No01 Blue      0:20|Frontier No01 Blue      0:20|2|5,6|icons b6e5c130e1c08991|blocks 86f3b0706c86516b|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|count 7|missing 0|orphans 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|0|_COMPRESS0|1|TCMRSE|GT COMPRESSED|2|0,1|icons 74df9535859074ca|blocks 031e1ba05c2febbb|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|2|SLUS-00495|WARZONE|WARZONE|WARZONE|2|2,4|icons 52cfa00f4da10c9b|blocks 61d588f2a021d14a|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|3|SCUS-94163|FF7-S13|FF7 SAVE13 23:59|FF7/SAVE13/23:59|1|3|icons 1763e598dc5fa985|blocks 245d9a7356a4ab0c|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|5|SCUS-94163|FF7-S14|FF7 SAVE14 34:05|FF7/SAVE14/34:05|1|5|icons f9062f7d53ffec98|blocks 548f95c02295ccbd|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|6|SCUS-94194|GT|GT game data|GT game data|5|6,7,9,10,11|icons 01c194ab6c061083|blocks 36b2622cc49429f4|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|8|SCUS-94163|FF7-S12|FF7 SAVE12 32:58|FF7/SAVE12/32:58|1|8|icons 4559993ac950a4d2|blocks c332f9945dce6201|note 0)pin",
    R"pin(dexdrive-fragmented-chain.gme|12|SCUS-94194|RT|GT replay data|GT replay data|3|12,13,14|icons 00eb98896ca8ad16|blocks c71cc4111e335199|note 0)pin",
    R"pin(dexdrive-short.gme|count 1|missing 114688|orphans 0)pin",
    R"pin(dexdrive-short.gme|0|SLUS-00067|DRAX01|CASTLEVANIA 2 PHOENIX 208 |CASTLEVANIA-2 PHOENIX 208%|1|0|icons 9ce8b04a95a3654b|blocks d08155e6c4a86fff|note 0)pin",
    R"pin(dexdrive-zero-header.gme|count 1|missing 0|orphans 0)pin",
    R"pin(dexdrive-zero-header.gme|0|SLUS-01032|DMR0|Digi1onFou|Digi 1onFou|1|0|icons 54d6679849f8db81|blocks 927f638522c6817b|note 0)pin",
    R"pin(full-15-saves-jp.mcr|count 15|missing 0|orphans 0)pin",
    R"pin(full-15-saves-jp.mcr|0|SLES-02398|GRA-S03|GRANDIA 4 PORT DE PARM   0:08|GRANDIA-4 PORT DE PARM   0:08|1|0|icons 6270100493993fc0|blocks 52b212050ebaa8df|note 0)pin",
    R"pin(full-15-saves-jp.mcr|1|SCES-01237|TEKKEN-3| TEKKEN 3   THE BATTLE BEGINS!!|[TEKKEN 3]  THE BATTLE BEGINS!!|1|1|icons 5bf1126a0f41354f|blocks 82abc0e4b15ccc2a|note 0)pin",
    R"pin(full-15-saves-jp.mcr|2|SLES-00049|pas63544|amnps00|Rayman pas 000%|1|2|icons 0a728be608fe4074|blocks 5484bec9ef998dce|note 0)pin",
    R"pin(full-15-saves-jp.mcr|3|SLES-00524|DRAX00|CASTLEVANIA 1 PASS 3 |CASTLEVANIA-1 PASS 3%|1|3|icons 7b9972d2134b9714|blocks f8da4a3891f40d94|note 0)pin",
    R"pin(full-15-saves-jp.mcr|4|SLPS-00026|pas51582|amnps00|Rayman pas 000%|1|4|icons 0a728be608fe4074|blocks de1913de465ea2fa|note 0)pin",
    R"pin(full-15-saves-jp.mcr|5|SLES-00049|pas62212|amnps00|Rayman pas 000%|1|5|icons 0a728be608fe4074|blocks fd0361278796df25|note 0)pin",
    R"pin(full-15-saves-jp.mcr|6|SLPM-86023|DRAX00|h\x89L\x85\x89X 1 PASS \xe9\xfc\xe8\xfb 2 |\xe3\x83\x89\xe3\x83\xa9\xe3\x82\xad\xe3\x83\xa5\xe3\x83\xa9X-1 PASS \xe5\x9f\x8e\xe5\x85\xa5\xe3\x82\x8a\xe5\x8f\xa3 2%|1|6|icons fea5e01969a6b18f|blocks 4d6355c730e6ddcb|note 0)pin",
    R"pin(full-15-saves-jp.mcr|7|SLPSP02124|GRA-S02|O\x89\x93fBA  3  p \x80\xcc`   0\x9e\xd408\xaa|\xe3\x82\xb0\xe3\x83\xa9\xe3\x83\xb3\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xa2 [3] \xe3\x83\x91\xe3\x83\xbc\xe3\x83\xa0\xe3\x81\xae\xe6\xb8\xaf   0\xe6\x99\x82\xe9\x96\x9308\xe5\x88\x86|1|7|icons 53f2e9996769f530|blocks 1dc67af1534c0110|note 0)pin",
    R"pin(full-15-saves-jp.mcr|8|SLES-02398|GRA-S04|GRANDIA 5 PORT DE PARM   0:09|GRANDIA-5 PORT DE PARM   0:09|1|8|icons 380fa8207b303e52|blocks bbe02907599f59e8|note 0)pin",
    R"pin(full-15-saves-jp.mcr|9|SCES-00005|<TEKKEN>|True fighters love TEKKEN !|True fighters love TEKKEN !|1|9|icons 39189f9bdca5705f|blocks 00b2a7032ef98a9d|note 0)pin",
    R"pin(full-15-saves-jp.mcr|10|SLES-00524|DRAX02|CASTLEVANIA 3 PASS 3 |CASTLEVANIA-3 PASS 3%|1|10|icons 3c85a26da2afd380|blocks 2463e33dccbf8db6|note 0)pin",
    R"pin(full-15-saves-jp.mcr|11|SLPS-00040|<TEKKEN>|^\xcci\xacQ \x80t@\x93\xf0M\xad\xb3\xb9\xe9! S\x9d |\xe7\x9c\x9f\xe3\x81\xae\xe6\xa0\xbc\xe9\x97\x98\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\xe3\x83\x95\xe3\x82\xa1\xe3\x83\xb3\xe3\x82\x92\xe7\x86\xb1\xe3\x81\x8f\xe3\x81\x95\xe3\x81\x9b\xe3\x82\x8b![\xe9\x89\x84\xe6\x8b\xb3]|1|11|icons 39189f9bdca5705f|blocks 6cc15ade038d3d6f|note 0)pin",
    R"pin(full-15-saves-jp.mcr|12|SLPS-00300|TEKKEN-2|\x83\xac\xc4J!!\xc5\xad\xcc\x7c\x8aS\x93i\xacQ \x80 S\x9d2 wwwwwwwwwwwwwww|\xe6\xbf\x80\xe9\x97\x98\xe5\x86\x8d\xe9\x96\x8b!!\xe6\x9c\x80\xe5\xbc\xb7\xe3\x81\xae\xe3\x83\x9d\xe3\x83\xaa\xe3\x82\xb4\xe3\x83\xb3\xe6\xa0\xbc\xe9\x97\x98\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0[\xe9\x89\x84\xe6\x8b\xb32]|1|12|icons 6783fe2d570c56ea|blocks 4b4c55dfb52d0a91|note 0)pin",
    R"pin(full-15-saves-jp.mcr|13|SLUS-00213|TEKKEN-2| TEKKEN2 wwwwwwwwwwwwwwwwwwwwwwwwwwwww|[TEKKEN2]|1|13|icons 6783fe2d570c56ea|blocks 854b9ed070dff9d3|note 0)pin",
    R"pin(full-15-saves-jp.mcr|14|SLUS-00402|TEKKEN-3| TEKKEN 3   THE BATTLE BEGINS!!|[TEKKEN 3]  THE BATTLE BEGINS!!|1|14|icons 5bf1126a0f41354f|blocks 06f308dc76a99f77|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|count 10|missing 0|orphans 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|0|SLPS-00093||\xa8 \xbf\xe1\xf1\xcc\xa8G\xa9\xab\x8dWbN|\xe3\x81\x8a\xe3\x83\xbc\xe3\x81\xa1\xe3\x82\x83\xe3\x82\x93\xe3\x81\xae\xe3\x81\x8a\xe7\xb5\xb5\xe3\x81\x8b\xe3\x81\x8d\xe3\x83\xad\xe3\x82\xb8\xe3\x83\x83\xe3\x82\xaf|1|0|icons e637b6aab24fbe49|blocks b713e66a879e0350|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|1|SLUS-00603|-DASH00|MEGAMAN LEGENDS 1 03:05:51      |MEGAMAN LEGENDS[1]03:05:51      |1|1|icons f71860dd348a5b95|blocks 796143b3fc8c6656|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|2|SLPS-00817|POM1|\xb1\xdd\xe3\xc9\xc4\xa1\xdb\xde 1 \xa0\xa0     LV.07 \x7c\x8002C|\xe3\x81\x93\xe3\x81\xbf\xe3\x82\x85\xe3\x81\xab\xe3\x81\xa6\xe3\x81\x83\xe3\x81\xbd\xe3\x82\x80 1/\xe3\x81\x82\xe3\x81\x82    /LV.07/\xe3\x83\x9d\xe3\x83\xa002\xe5\x8c\xb9|1|2|icons e1c2922b8b336374|blocks 1c57396af69c1023|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|3|SLPS-01316|BPRO00|Brave Prove00 Lv06 Time01:17|Brave Prove00 Lv06 Time01:17|1|3|icons 8fc9b2fcbe43a761|blocks aad7cee310462f49|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|4|SLPS-01261|OB2#01|I o u\x89bh2\xccZ uf ^\xbb\xcc01|\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x90\xe3\x83\xbc\xe3\x83\x96\xe3\x83\xa9\xe3\x83\x83\xe3\x83\x892\xe3\x81\xae\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf\xe3\x81\x9d\xe3\x81\xae01|1|4|icons 85124b7f42838a46|blocks 8cf16fa632d2216d|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|5|SLPS-00688|EKD2-1|E\xbe` 1:l\xcd\xf1\x8b 26:37|\xe5\xad\x94\xe6\x98\x8e\xe4\xbc\x9d 1:\xe5\x9b\x9b\xe7\xab\xa0\xe4\xba\x8c\xe5\xb9\x95 26:37|3|5,6,7|icons 6f25c003c271f97f|blocks e37ecd14a140ab68|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|8|SLPSP91154|BEST0400|\xca\x9a\xa8\xea01 \xf1L K\x8924|\xe7\x8e\x89\xe7\xb9\xad\xe7\x89\xa9\xe8\xaa\x9e01/\xe5\x9b\x9e\xe5\xbb\x8a/\xe9\x9a\x8e\xe7\xb4\x9a24|1|8|icons 2b1b8040fc1a95f0|blocks 7ff54bf4084ab53b|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|9|SLUS-00594|G03u1@LA|MGS  HD  03:51 Nuke Bldg. B2|MGS [HD] 03:51 Nuke Bldg. B2|1|9|icons eeeb507f6b8d7da3|blocks 4732d0c01dfd8dba|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|10|SLUS-01040|VAG1|VAGRANT STORY FILE 1   01:04:28|VAGRANT STORY FILE 1   01:04:28|3|10,11,12|icons 5e71092c02c2f273|blocks 01f542cd9f81a9f0|note 0)pin",
    R"pin(jp-titles-reserved-bytes.mcd|13|SCUS-94236|TOMBA-00|TOMBA!  00  001:25 P=16 Level04 |TOMBA! [00] 001:25 P=16 Level04 |1|13|icons aeecc20868c9f004|blocks 8355405e236bf3aa|note 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|count 5|missing 0|orphans 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|0|SCES-02380|GAME|GT2 Game File|GT2 Game File|4|0,1,2,3|icons a953592a10e1815f|blocks c0e3e0271a30cd95|note 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|4|SCES-02380|REPLAY|GT2 Replay File|GT2 Replay File|6|4,5,6,7,8,9|icons d35588ebd8742e19|blocks bfc1fd9c9c60d08c|note 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|10|SLES-00016|29573D72|MICROMACHINES V3 (03.4.MATT |MICROMACHINES V3 (03.4.MATT)|1|10|icons c88779c2e17fcddd|blocks f9ce37681ed6b58d|note 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|11|SLES-02055|THPSGT5|THPS CAREER   MATT|THPS CAREER \xe3\x83\xbc MATT|1|11|icons 6369ec7ad33b82ec|blocks 2c25bd6d186d7f16|note 0)pin",
    R"pin(memcardpro-gt2-chains.mcd|12|SLES-02055|THPSVKO|THPS VIDEO   MATT|THPS VIDEO \xe3\x83\xbc MATT|3|12,13,14|icons e51569a40c09cde7|blocks f4997a866dc52cd7|note 0)pin",
    R"pin(one-deleted.mcr|count 2|missing 0|orphans 0)pin",
    R"pin(one-deleted.mcr|0|SCES-00869|FF7-S06|FF7 SAVE06 00:33|FF7/SAVE06/00:33|1|0|icons caf839c5955d7f9b|blocks a26b63372bc50230|note 0)pin",
    R"pin(one-deleted.mcr|1|SCES-00869|FF7-S02|FF7 SAVE02 00:33|FF7/SAVE02/00:33|1|1|icons f542d9751048e30f|blocks 3fcfd29c170113d4|note 0)pin",
    R"pin(three-block-ff-free.mcd|count 1|missing 0|orphans 0)pin",
    R"pin(three-block-ff-free.mcd|0|SLUS-01040|VAG1|VAGRANT STORY FILE 1   00:23:29|VAGRANT STORY FILE 1   00:23:29|3|0,1,2|icons fd68cc00d96cf4c6|blocks 46aaff884a908c02|note 0)pin",
    R"pin(two-block-saves.mcr|count 2|missing 0|orphans 0)pin",
    R"pin(two-block-saves.mcr|0|SLUS-01013|1C+1|MANA  No.1 11:46Chumpy|MANA\xe2\x99\xaa-No.1-11:46Chumpy|2|0,1|icons 282661fed23161c9|blocks 4b108f6b9b1ccb41|note 0)pin",
    R"pin(two-block-saves.mcr|2|SLUS-01013|1B-1|MANA  No.1 11:23Chumpy|MANA--No.1-11:23Chumpy|2|2,3|icons 0547866b37ad2c1f|blocks 7351bf508dd905e4|note 0)pin",
};
// clang-format on

TEST(LoadPin, EveryFixtureCardLoadsExactlyAsPinned) {
    // Without the fixture folder there is nothing to load, and an empty list would be held against
    // a full table. The test is skipped then, so a checkout that lacks the cards does not count as
    // a changed loader.
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    // Gathers the lines of all cards before anything is compared, because kPinned is one table for
    // the whole set. Adding a fixture card adds lines here, so the table needs them as well, at
    // the place where the file comes in the order of the loop.
    std::vector<std::string> actual;
    for (const auto& file : testsupport::FixtureCardFiles()) {
        const auto lines = PinLines(file);
        actual.insert(actual.end(), lines.begin(), lines.end());
    }
    // A single comparison after the loop, so that cards missing from the folder count too, and not
    // just those that were loaded.
    testsupport::ExpectPinned(actual, kPinned);
}

} // namespace
