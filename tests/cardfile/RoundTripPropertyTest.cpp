/*
 * Each card number seeds a RandomCards, whose bytes go to a temporary file, are loaded as a
 * CMemCard, lose one save through DeleteOne and are saved again. Differs then loads the saved file
 * and compares it with the card still in memory. The image test does this from two separate loads,
 * once into a new file and once into the card's own; the library test saves one loaded card two or
 * three times. A failure message gives the card number, which is the seed that rebuilds that card.
 */
#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Load, delete one save, write, reload: the file read back holds exactly the saves the card
// held, every block of each, packed from the first position on. Checked over random cards built
// the way damaged and hand-edited cards are: chains in any order, links that point anywhere,
// size fields that disagree with the links, stray continuation blocks, stale names.
namespace {

using namespace testsupport;
using cardlayout::Block;
using cardlayout::Frame;
using cardlayout::kSlotCount;

constexpr int kCardsPerImageFormat = 2000; // 10,000 over the five image containers
constexpr int kLibraryCards = 2000;
constexpr std::size_t kSizeOffset = 0x04;

// All choices come from one engine in call order, so adding or removing a draw changes everything
// after it for a given seed. A seed repeats a card only under the same compiler and standard
// library, which settle the shuffle, the distribution and the order of argument evaluation.
class RandomCards {
public:
    explicit RandomCards(unsigned seed) : m_rng(seed) {}

    // A card image with up to eight things placed on it.
    Bytes Image() {
        CardBuilder b;
        std::vector<int> free(kSlotCount);
        for (int p = 0; p < kSlotCount; ++p) {
            free[static_cast<std::size_t>(p)] = p;
        }
        std::shuffle(free.begin(), free.end(), m_rng);
        const int items = Pick(9);
        for (int n = 0; n < items && !free.empty(); ++n) {
            switch (Pick(4)) {
            case 0: // a save of one block
                Put(b, Take(free), SaveFrame(), SaveBlock());
                break;
            case 1: { // a save over several blocks, perhaps damaged
                // Two to five blocks, cut to the positions left. With a single position left k is
                // 1, and the chain is just a first block with no link.
                const int k = std::min(2 + Pick(4), static_cast<int>(free.size()));
                std::vector<int> at;
                for (int i = 0; i < k; ++i) {
                    at.push_back(Take(free));
                }
                // The whole chain shares the high digit and the low digit tells the place in it:
                // three blocks with 0x50 get 0x51, 0x52 and 0x53.
                const std::uint8_t life = Pick(3) == 0 ? 0xA0 : 0x50;
                for (int i = 0; i < k; ++i) {
                    Frame f =
                        i == 0
                            ? SaveFrame(static_cast<std::uint8_t>(life | 0x1))
                            : PartFrame(static_cast<std::uint8_t>(life | (i + 1 == k ? 0x3 : 0x2)));
                    // Replaces the link SaveFrame drew. The positions come shuffled, so for 7, 2,
                    // 11 the frame at 7 links to 2, the one at 2 to 11, and the one at 11 ends the
                    // chain.
                    WriteU16le(f, cardlayout::kNextBlockOffset,
                               i + 1 < k
                                   ? static_cast<std::uint16_t>(at[static_cast<std::size_t>(i + 1)])
                                   : cardlayout::kNoNextBlock);
                    // Only the first frame carries a size. Half the time it is the true one, 24576
                    // for three blocks; otherwise it is drawn and matches only by luck.
                    if (i == 0) {
                        WriteU32le(f, kSizeOffset,
                                   Pick(2) == 0
                                       ? static_cast<std::uint32_t>(k * cardlayout::kBlockSize)
                                       : RandomSize());
                    }
                    // About one frame in six loses its proper link, which can cut the chain, loop
                    // it or lead it into another save.
                    if (Pick(6) == 0) {
                        WriteU16le(f, cardlayout::kNextBlockOffset, RandomLink());
                    }
                    Put(b, at[static_cast<std::size_t>(i)], f, SaveBlock());
                }
                break;
            }
            case 2: { // a stray middle or last block, maybe with a stale name
                Frame f =
                    Pick(2) == 0 ? PartFrame(RandomPartState()) : SaveFrame(RandomPartState());
                WriteU16le(f, cardlayout::kNextBlockOffset, RandomLink());
                Put(b, Take(free), f, SaveBlock());
                break;
            }
            default: { // a free position whose link points somewhere
                // Only the directory frame is set, with no block data, but the position is still
                // taken so that no later item lands on it.
                Frame f = cardlayout::kFreeFrame;
                WriteU16le(f, cardlayout::kNextBlockOffset, RandomLink());
                b.Frame(Take(free), f);
                break;
            }
            }
        }
        return b.Image();
    }

    // A Memory Library file: saves, chains with odd sizes, stray continuation entries.
    Bytes Library() {
        Bytes file;
        // Up to 19 entries, so a library can hold more blocks than an image has room for. Chains
        // are not built on purpose: they arise where a save entry happens to be followed by
        // continuation entries.
        const int entries = Pick(20);
        for (int n = 0; n < entries; ++n) {
            Frame f;
            switch (Pick(3)) {
            case 0:
                f = SaveFrame(cardlayout::kStateInUse);
                break;
            case 1:
                f = PartFrame(Pick(2) == 0 ? cardlayout::kStateMiddle : cardlayout::kStateLast);
                break;
            default:
                f = SaveFrame(RandomPartState());
                break;
            }
            const Bytes e = MlbEntry(f, SaveBlock());
            file.insert(file.end(), e.begin(), e.end());
        }
        return file;
    }

    // Uniform from 0 to n - 1; n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
    // The list must not be empty; the loop condition and the cap on k in Image see to that.
    int Take(std::vector<int>& free) {
        const int p = free.back();
        free.pop_back();
        return p;
    }

    static void Put(CardBuilder& b, int p, const Frame& f, const Block& block) {
        b.Frame(p, f).Block(p, block);
    }

    // State 0 means draw one: 0x51 fills three of the six places in the table, so it comes up half
    // the time.
    Frame SaveFrame(std::uint8_t state = 0) {
        SaveSpec s = NumberedSave(++m_serial % 100);
        static constexpr std::uint8_t kStates[] = {0x51, 0x51, 0x51, 0xA1, 0xA0, 0x52};
        s.state = state != 0 ? state : kStates[Pick(6)];
        Frame f = MakeFrame(s);
        WriteU32le(f, kSizeOffset, RandomSize());
        WriteU16le(f, cardlayout::kNextBlockOffset,
                   Pick(2) == 0 ? cardlayout::kNoNextBlock : RandomLink());
        // Must come after the size and link are written, since the check byte is computed over the
        // frame as it then stands.
        f[cardlayout::kChecksumOffset] = CheckByte(f);
        return f;
    }

    Frame PartFrame(std::uint8_t state) {
        Frame f{};
        f[cardlayout::kStateOffset] = state;
        f[0x7E] = static_cast<std::uint8_t>(Pick(256)); // tells the frames apart
        return f;
    }

    Block SaveBlock() {
        SaveSpec s = NumberedSave(Pick(100));
        s.dataByte = static_cast<std::uint8_t>(Pick(256));
        Block block = MakeBlock(s);
        // The serial number in the last four bytes makes every block of a card different, even
        // when the save number and data byte repeat, so a lost, doubled or swapped block shows up
        // in the comparison.
        WriteU32le(block, cardlayout::kBlockSize - 4, ++m_serial);
        return block;
    }

    std::uint32_t RandomSize() {
        // In blocks of 8192 bytes these are 1, 2, 3 and 5 blocks, plus four that name no usable
        // count: 0, 5000, 16 blocks (one more than a card has) and 0xFFFFFFFF. For those the links
        // have to decide.
        static constexpr std::uint32_t kSizes[] = {0,     8192, 8192,       16384,      24576,
                                                   40960, 5000, 16 * 8192u, 0xFFFFFFFFu};
        return kSizes[Pick(9)];
    }

    std::uint16_t RandomLink() {
        // One link in four is any 16-bit value, mostly far off the card; the rest are real
        // positions, possibly the frame's own.
        return Pick(4) == 0 ? static_cast<std::uint16_t>(Pick(0x10000))
                            : static_cast<std::uint16_t>(Pick(kSlotCount));
    }

    std::uint8_t RandomPartState() {
        static constexpr std::uint8_t kStates[] = {0x52, 0x53, 0xA2, 0xA3};
        return kStates[Pick(4)];
    }

    std::mt19937 m_rng;
    std::uint32_t m_serial = 0;
};

// The file at path holds what card holds, packed; returns a message for the first difference.
std::string Differs(const CMemCard& card, const std::string& path, CardFormat format) {
    const auto back = LoadCard(path, format);
    if (LiveSaveBlocks(*back) != LiveSaveBlocks(card)) {
        return "the saves read back differ";
    }
    // Packed, but for the rest of a deleted save whose links the console cleared, which sits
    // right behind it for Restore to find.
    std::vector<int> taken;
    for (const auto& slots : BlockSlots(*back)) {
        taken.insert(taken.end(), slots.begin(), slots.end());
    }
    for (const CSaveBlock& o : back->m_orphans) {
        taken.push_back(o.nSlot);
    }
    // Once sorted, the positions must read 0, 1, 2 and so on. A gap such as 0, 1, 3 and a block
    // claimed twice such as 0, 1, 1 both fail at index 2; an empty card passes.
    std::sort(taken.begin(), taken.end());
    for (std::size_t p = 0; p < taken.size(); ++p) {
        if (taken[p] != static_cast<int>(p)) {
            return "the blocks are not packed";
        }
    }
    return {};
}

// Deletes a random save, if the card has one.
void DeleteOne(CMemCard& card, RandomCards& rnd) {
    const int live = card.CountLiveRecords();
    if (live > 0) {
        card.DeleteRecord(rnd.Pick(live));
    }
}

class RoundTripProperty : public ::testing::TestWithParam<CardFormat> {};

TEST_P(RoundTripProperty, ImageCardsKeepEverySaveInANewFileAndInTheirOwn) {
    TempDir dir(MemoryTempBase());
    const CardFormat format = GetParam();
    for (int n = 0; n < kCardsPerImageFormat; ++n) {
        RandomCards rnd(static_cast<unsigned>(n));
        const Bytes image = rnd.Image();
        const std::string own = dir.File("own." + FormatName(format));
        // The container's header is left all zeros, so the load relies on the format passed to it.
        Bytes file(ImageHeaderSize(format), 0);
        file.insert(file.end(), image.begin(), image.end());
        WriteBytes(own, file);

        const auto card = LoadCard(own, format);
        // A generator apart from rnd, seeded alike here and for the second load below, so that
        // both loads of the same bytes delete the same save.
        RandomCards pick(static_cast<unsigned>(n) + 1);
        DeleteOne(*card, pick);
        const std::string copy = dir.File("new." + FormatName(format));
        // The previous card's copy is still there; without this the save would update an existing
        // file instead of making a new one.
        std::filesystem::remove(copy);
        card->SaveFile(copy, format);
        std::string diff = Differs(*card, copy, format);
        ASSERT_EQ(diff, "") << "new file, card " << n;

        const auto same = LoadCard(own, format);
        RandomCards again(static_cast<unsigned>(n) + 1);
        DeleteOne(*same, again);
        same->SaveFile(own, format);
        diff = Differs(*same, own, format);
        ASSERT_EQ(diff, "") << "own file, card " << n;
        // What the card keeps for Restore is where and what the file now holds.
        const auto orphans = [](const CMemCard& c) {
            std::vector<std::tuple<int, cardlayout::Frame, cardlayout::Block>> out;
            for (const CSaveBlock& o : c.m_orphans) {
                out.emplace_back(o.nSlot, o.frame, o.block);
            }
            return out;
        };
        // Compares position, frame and block, in order, so SaveFile must also have brought the
        // list in memory up to date with where it put the blocks.
        ASSERT_EQ(orphans(*LoadCard(own, format)), orphans(*same)) << "own file, card " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(ImageContainers, RoundTripProperty,
                         testing::ValuesIn(testsupport::ImageFormats()),
                         [](const auto& p) { return FormatName(p.param); });

TEST(RoundTripLibrary, MemoryLibraryFilesKeepEverySaveAsLibraryAndAsImage) {
    TempDir dir(MemoryTempBase());
    for (int n = 0; n < kLibraryCards; ++n) {
        RandomCards rnd(static_cast<unsigned>(n));
        const std::string own = dir.File("own.mlb");
        WriteBytes(own, rnd.Library());
        const auto card = LoadCard(own, kFormatMLB);
        DeleteOne(*card, rnd);

        const std::string copy = dir.File("new.mlb");
        std::filesystem::remove(copy);
        card->SaveFile(copy, kFormatMLB);
        ASSERT_EQ(Differs(*card, copy, kFormatMLB), "") << "new file, card " << n;
        // Beyond 15 blocks an image save is refused with CCardCapacityError, so larger libraries
        // skip this step.
        if (card->CountLiveBlocks() <= kSlotCount) {
            const std::string image = dir.File("new.mcd");
            std::filesystem::remove(image);
            card->SaveFile(image, kFormatMCD);
            ASSERT_EQ(Differs(*card, image, kFormatMCD), "") << "image, card " << n;
        }
        // The same loaded card is saved once more, so the earlier saves must have left its records
        // fit to write again.
        card->SaveFile(own, kFormatMLB);
        ASSERT_EQ(Differs(*card, own, kFormatMLB), "") << "own file, card " << n;
    }
}

} // namespace
