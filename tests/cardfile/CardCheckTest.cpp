/*
 * Builds card images in memory, damages them in known ways and compares what cardcheck::CheckBytes
 * reports with the findings expected. Healthy() gives the faultless starting image, SetLink() or a
 * direct byte change spoils it, and Summary() turns the findings into short strings, so that one
 * vector comparison checks kind, position, order and number together. A damage that is meant to
 * show one problem has to leave the check byte of its frame right, or a check-byte finding would
 * join the expected ones. The last test runs CheckFile over real card files, where a folder with
 * them exists.
 */
#include "cardfile/CardCheck.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Judging a card file: one built card per kind of problem, and what the real cards show.
namespace {

using namespace testsupport;
using cardcheck::Kind;
namespace fs = std::filesystem;

// "kind@position" for each finding, in order.
std::vector<std::string> Summary(const std::vector<cardcheck::Finding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) {
        // Position -1 is printed like any other, so a finding about the file as a whole reads
        // "file-length@-1".
        out.push_back(std::string(cardcheck::KindName(f.kind)) + "@" + std::to_string(f.position));
    }
    return out;
}

// Points the frame of position p at another next block and, with bKeepCheck, corrects the check
// byte without reading the rest of the frame. This works because the check byte is an XOR over the
// frame: it changes by exactly the XOR of the bits that changed in the two link bytes. Turning
// link 4 into 9 gives diff 0x000D, so the check byte is XORed with 0x0D; turning 4 into 0xFFFF
// gives 0xFFFB, and 0xFB ^ 0xFF = 0x04.
void SetLink(Bytes& image, int p, std::uint16_t next, bool bKeepCheck = true) {
    const std::size_t at = cardlayout::DirFrameOffset(p);
    // The old link has to be read before it is overwritten, since the correction below needs both
    // values.
    const std::uint16_t old = ReadU16le(image, at + cardlayout::kNextBlockOffset);
    WriteU16le(image, at + cardlayout::kNextBlockOffset, next);
    if (bKeepCheck) {
        const auto diff = static_cast<std::uint16_t>(old ^ next);
        image[at + cardlayout::kChecksumOffset] ^=
            static_cast<std::uint8_t>((diff & 0xFF) ^ (diff >> 8));
    }
}

// A card whose frames all carry correct check bytes: two saves of one block, one of three.
Bytes Healthy() {
    // Positions 0 to 4 are taken and 5 to 14 stay free; the tests below rely on this when they
    // link to 9, place frames at 6 and 7 or alter position 5.
    CardBuilder b;
    for (int p : {0, 1}) {
        cardlayout::Frame f = MakeFrame(NumberedSave(p));
        WriteU32le(f, 0x04, cardlayout::kBlockSize);
        // The check byte covers the size field, so it is computed after the size is written.
        f[cardlayout::kChecksumOffset] = CheckByte(f);
        b.Frame(p, f).Block(p, MakeBlock(NumberedSave(p)));
    }
    // One save whose blocks link 2 to 3 to 4, with its first frame at position 2.
    b.Chain({2, 3, 4}, NumberedSave(2));
    return b.Image();
}

// Each case damages a fresh healthy image and names the findings that must follow, side effects
// included. One bad link usually gives several: the break is reported where it sits, the save's
// first block no longer matches its size, and blocks that are not reached any more become orphans.
TEST(CardCheck, AHealthyCardHasNoFindingsAndEachProblemIsNamedWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> found;
    };
    // Findings are expected by rising position. Traced for the link to free position 9: the save
    // at 2 reaches 3 and stops there, so 2 has fewer blocks than its size says, 3 holds the broken
    // link and 4 is left without an owner. When block 4 links on to 5, all three blocks are still
    // reached, so the wrong end is the only finding.
    const Case cases[] = {
        {"nothing", [](Bytes&) {}, {}},
        {"a wrong check byte",
         [](Bytes& i) { i[cardlayout::DirFrameOffset(1) + 0x20] ^= 1; },
         {"check-byte@1"}},
        {"a link to a free position",
         [](Bytes& i) { SetLink(i, 3, 9); },
         {"size-mismatch@2", "broken-chain@3", "orphan@4"}},
        {"a link out of the card",
         [](Bytes& i) { SetLink(i, 2, 40); },
         {"broken-chain@2", "size-mismatch@2", "orphan@3", "orphan@4"}},
        {"a loop",
         [](Bytes& i) { SetLink(i, 3, 2); },
         {"size-mismatch@2", "looping-chain@3", "orphan@4"}},
        {"a last block that links on", [](Bytes& i) { SetLink(i, 4, 5); }, {"wrong-end@4"}},
        {"a chain ending in a middle block",
         [](Bytes& i) { SetLink(i, 3, 0xFFFF); },
         {"size-mismatch@2", "wrong-end@3", "orphan@4"}},
        {"a block two saves link to",
         [](Bytes& i) {
             // The first frame of a two-block save goes to position 6 and links to 3, which the
             // save at 2 already holds. The block is reported as claimed twice, and the newcomer
             // at 6, not the save at 2, is the one whose size no longer fits.
             cardlayout::Frame f = MakeChain(NumberedSave(5), {6, 3})[0].frame;
             f[cardlayout::kChecksumOffset] = CheckByte(f);
             std::copy(f.begin(), f.end(), i.begin() + cardlayout::DirFrameOffset(6));
         },
         {"claimed-twice@3", "size-mismatch@6"}},
        {"an orphan",
         [](Bytes& i) {
             // Only the second frame of the chain is placed, at 7. Position 6 stays free, so no
             // save leads to it.
             cardlayout::Frame f = MakeChain(NumberedSave(5), {6, 7})[1].frame;
             std::copy(f.begin(), f.end(), i.begin() + cardlayout::DirFrameOffset(7));
         },
         {"orphan@7"}},
        {"a size field of no whole blocks",
         [](Bytes& i) {
             // 5000 is not a multiple of the 8192-byte block. The check byte is then made anew, so
             // that the size is the only thing wrong with the frame.
             WriteU32le(i, cardlayout::DirFrameOffset(0) + 0x04, 5000);
             auto* f = &i[cardlayout::DirFrameOffset(0)];
             std::uint8_t x = 0;
             // Stops before 0x7F, because that byte holds the check byte itself and must not enter
             // the sum.
             for (int k = 0; k < 0x7F; ++k) {
                 x ^= f[k];
             }
             f[0x7F] = x;
         },
         {"size-mismatch@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each case keeps one damage from leaking into the next.
        Bytes image = Healthy();
        c.damage(image);
        EXPECT_EQ(Summary(cardcheck::CheckBytes(image, kFormatMCD)), c.found);
    }
}

TEST(CardCheck, FileLengthsAndTheDexDriveHeaderAreJudgedByTheContainer) {
    // The container puts its header in front of the card image: 3904 + 131072 = 134976 bytes, the
    // full length named in the message below.
    Bytes gme(kGmeHeaderSize, 0);
    // Five positions marked as in use, to agree with positions 0 to 4 of Healthy().
    const Bytes header = GmeHeader(5);
    std::copy(header.begin(), header.end(), gme.begin());
    const Bytes image = Healthy();
    gme.insert(gme.end(), image.begin(), image.end());
    EXPECT_THAT(Summary(cardcheck::CheckBytes(gme, kFormatGME)), testing::IsEmpty());

    Bytes zeroHeader = gme;
    // A header of zeros disagrees with the directory at five positions, yet one finding at
    // position 0 is expected, not one for each.
    std::fill(zeroHeader.begin(), zeroHeader.begin() + kGmeHeaderSize, 0);
    EXPECT_EQ(Summary(cardcheck::CheckBytes(zeroHeader, kFormatGME)),
              std::vector<std::string>{"dexdrive-header@0"});

    // 134976 - 20000 = 114976 bytes are gone. Only the first finding is examined, as the blocks
    // cut off may give rise to others.
    Bytes cut(gme.begin(), gme.begin() + 20000);
    const auto findings = cardcheck::CheckBytes(cut, kFormatGME);
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings.front().kind, Kind::FileLength);
    EXPECT_EQ(findings.front().text,
              "the file is 114976 bytes shorter than a GME file (134976 bytes)");
    EXPECT_TRUE(findings.front().bChangedBySave);

    Bytes longer = NewCardFile(kFormatMC, {});
    // Surplus bytes count as a wrong length too, not just missing ones.
    longer.resize(longer.size() + 10);
    EXPECT_EQ(Summary(cardcheck::CheckBytes(longer, kFormatMC)),
              std::vector<std::string>{"file-length@-1"});
}

TEST(CardCheck, TheDexDriveHeaderIsInStepWithTheStateOfEachPosition) {
    // Healthy() takes positions 0 to 4; position 5 gets each directory state, its header byte
    // each claim. The header says "in use" (0x51) or "free" (0xA0); a console-deleted block
    // may be either, and a never-written state of 0 is no block in use.
    const struct {
        // said is the header's byte for the position, state is the directory's, and bOut tells
        // whether the two are expected to be reported as out of step.
        std::uint8_t said, state;
        bool bOut;
    } cases[] = {
        {0x51, 0x00, true},  {0xA0, 0x00, false}, {0x51, 0xA0, true}, {0xA0, 0x51, true},
        {0x51, 0xA1, false}, {0xA0, 0xA1, false}, {0x00, 0xA0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "header " << int{c.said} << ", directory " << int{c.state});
        Bytes image = Healthy();
        const std::size_t frame = cardlayout::DirFrameOffset(5);
        image[frame + cardlayout::kStateOffset] = c.state;
        // XOR over a single non-zero byte is that byte, so the state doubles as the right check
        // byte.
        image[frame + cardlayout::kChecksumOffset] = c.state; // the free frame's other bytes are 0
        Bytes gme = GmeHeader(5);
        // The header's bytes for the positions begin at 22, one each, so position 5 is byte 27.
        gme[22 + 5] = c.said;
        gme.insert(gme.end(), image.begin(), image.end());
        EXPECT_EQ(Summary(cardcheck::CheckBytes(gme, kFormatGME)),
                  c.bOut ? std::vector<std::string>{"dexdrive-header@5"}
                         : std::vector<std::string>{});
    }
}

TEST(CardCheck, MemoryLibraryEntriesThatBelongToNoSaveAreStray) {
    // A save of one block (so named by its size field), then a last entry of nobody's.
    cardlayout::Frame first = MakeFrame(NumberedSave(1));
    // The check byte is not renewed after this change, which is why check-byte@0 is among the
    // expected findings.
    WriteU32le(first, 0x04, cardlayout::kBlockSize);
    Bytes file = MlbEntry(first, MakeBlock(NumberedSave(1)));
    // The second frame of a chain is a further block, not the start of a save, and no entry before
    // it leads here.
    const Bytes stray = MlbEntry(MakeChain(NumberedSave(2), {0, 1})[1].frame, {});
    file.insert(file.end(), stray.begin(), stray.end());
    // 100 bytes are too few for another entry, so they show up as a wrong file length and not as a
    // third position.
    file.resize(file.size() + 100);
    EXPECT_EQ(Summary(cardcheck::CheckBytes(file, kFormatMLB)),
              (std::vector<std::string>{"file-length@-1", "check-byte@0", "stray-entry@1"}));
}

TEST(CardCheck, BlocksASaveKeepsForRestoreAreNotSaidToChangeOnASave) {
    // A console that clears the links of a deleted save leaves its further blocks right after
    // it, where a save keeps them for Restore; a further block anywhere else goes.
    SaveSpec gone = NumberedSave(1);
    // Marks the save as deleted before the chain is built from it.
    gone.state = 0xA1;
    const auto parts = MakeChain(gone, {0, 1, 2});
    CardBuilder b;
    for (int i = 0; i < 3; ++i) {
        cardlayout::Frame f = parts[static_cast<std::size_t>(i)].frame;
        // With its link cleared, the first block leads nowhere: its size still says three blocks,
        // hence size-mismatch@0, and the blocks at 1 and 2 are orphans.
        WriteU16le(f, cardlayout::kNextBlockOffset, cardlayout::kNoNextBlock);
        f[cardlayout::kChecksumOffset] = CheckByte(f);
        b.Frame(i, f).Block(i, parts[static_cast<std::size_t>(i)].block);
        if (i == 1) {
            // The same frame that is kept at position 1 is expected to go from position 5, since
            // position 4 before it is free. Where the block sits decides, not what its frame
            // holds.
            b.Frame(5, f); // a lone middle block, behind no deleted save
        }
    }

    // Summary() leaves bChangedBySave out, so the strings are built here with that flag added.
    std::vector<std::string> changed;
    for (const auto& f : cardcheck::CheckBytes(b.Image(), kFormatMCD)) {
        changed.push_back(std::string(cardcheck::KindName(f.kind)) + "@" +
                          std::to_string(f.position) + (f.bChangedBySave ? " changed" : " kept"));
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"size-mismatch@0 kept", "orphan@1 kept",
                                                 "orphan@2 kept", "orphan@5 changed"}));
}

TEST(CardCheck, TheRealCardsShowWhatIsKnownAboutThem) {
    // The fixture cards are optional; without them the test is skipped and does not fail.
    if (FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    // Lists just the cards that have findings. Any other file in the folder must give none, so a
    // new fixture with a known problem needs an entry here.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"deleted-chain-cleared-links.mcd", {"size-mismatch@0", "orphan@1", "orphan@2"}},
        {"dexdrive-short.gme", {"file-length@-1"}},
        {"dexdrive-zero-header.gme", {"dexdrive-header@0"}},
    };
    for (const auto& e : fs::directory_iterator(FixturesDir())) {
        // Notes kept beside the cards are not card files.
        if (e.path().extension() == ".md") {
            continue;
        }
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const auto it = expected.find(name);
        // The container is chosen by the file's extension alone, so a fixture has to carry the
        // right one.
        EXPECT_EQ(Summary(cardcheck::CheckFile(e.path().string(),
                                               CardFormatFromExtension(FileExtension(name)))),
                  it == expected.end() ? std::vector<std::string>{} : it->second);
    }
}

} // namespace
