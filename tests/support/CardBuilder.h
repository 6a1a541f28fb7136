#pragma once

#include "card/CardLayout.h"
#include "cardfile/CardFormat.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// What a test says about one save. Everything not named here is zero in the bytes built.
struct SaveSpec {
    std::string productCode = "SLUS-00001";
    std::string saveId = "GAME0001";
    std::string title = "SAVE"; // plain text, written as full-width Shift-JIS
    std::uint8_t state = cardlayout::kStateInUse;
    std::array<std::uint16_t, cardlayout::kClutEntries> clut{};
    std::uint8_t iconByte = 0x00; // every byte of all three icon frames
    std::uint8_t dataByte = 0x00; // every byte of the save data after the icons
};

// The title area for a text: the console's two-code prefix, then the text as full-width codes
// (letters and digits), 81 40 for a space and 20 xx for anything else, then 00 00.
Bytes EncodeTitle(std::string_view text);

// Two kanji titles as a console writes them (taken from a real card), and as the lists show
// them.
extern const Bytes kTekkenSjis;
extern const std::string kTekkenText;
extern const Bytes kTekken2Sjis;
extern const std::string kTekken2Text;

cardlayout::Frame MakeFrame(const SaveSpec& s);
cardlayout::Block MakeBlock(const SaveSpec& s);

// One block of a save that runs over several blocks: its directory frame and its block.
struct ChainPart {
    cardlayout::Frame frame{};
    cardlayout::Block block{};
};

// A save over positions.size() blocks laid out at those positions, as a console writes it. The
// first frame is MakeFrame(s) with the save's size in bytes at 0x04; the others have no product
// code and the middle or last state of the same life as s.state (0x52/0x53 for 0x51, 0xA2/0xA3
// for 0xA1). Each frame links to the next position, the last to 0xFFFF, and carries a correct
// check byte. The first block is MakeBlock(s); block i after it is filled with s.dataByte + 0x20 i
// and has i in its first byte.
std::vector<ChainPart> MakeChain(const SaveSpec& s, const std::vector<int>& positions);

// The XOR check byte that a frame should carry.
std::uint8_t CheckByte(const cardlayout::Frame& f);

// Frames 16..63 of block 0 as real cards fresh from a console's format hold them: twenty
// broken-sector entries "none" (FF FF FF FF, zeros, FF FF at 8, check byte 0), zeros, and the
// "MC" frame again at the end.
Bytes FormattedBlock0Tail();
inline const Bytes kFormattedBlock0Tail = FormattedBlock0Tail();

// A card image with saves at chosen positions. Positions not given keep the free frame and a
// zero block; the header frame is "MC"; frames 16..63 are kFormattedBlock0Tail.
class CardBuilder {
public:
    CardBuilder();

    CardBuilder& Save(int position, const SaveSpec& s);
    // The blocks of MakeChain(s, positions), each at its position.
    CardBuilder& Chain(const std::vector<int>& positions, const SaveSpec& s);
    CardBuilder& Frame(int position, const cardlayout::Frame& f);
    CardBuilder& Block(int position, const cardlayout::Block& b);
    CardBuilder& Poke(std::size_t imageOffset, std::initializer_list<std::uint8_t> bytes);
    // The title text of the block at position, as these Shift-JIS bytes.
    CardBuilder& Title(int position, const Bytes& sjis);

    const Bytes& Image() const { return m_image; }

    // The image behind a container header of the format's size, filled with headerByte.
    Bytes File(CardFormat format, std::uint8_t headerByte = 0) const;

private:
    Bytes m_image;
};

// A Memory Library file: one 8448-byte entry per save, the gap between frame and block zero.
Bytes MlbFile(const std::vector<SaveSpec>& saves);
Bytes MlbEntry(const cardlayout::Frame& f, const cardlayout::Block& b);
// One entry per block of the save, in order, frames as they are.
Bytes MlbEntries(const std::vector<ChainPart>& parts);

using ::kMlbEntrySize;

} // namespace testsupport
