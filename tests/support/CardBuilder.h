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

cardlayout::Frame MakeFrame(const SaveSpec& s);
cardlayout::Block MakeBlock(const SaveSpec& s);

// A card image with saves at chosen positions. Positions not given keep the free frame and a
// zero block; the header frame is "MC".
class CardBuilder {
public:
    CardBuilder();

    CardBuilder& Save(int position, const SaveSpec& s);
    CardBuilder& Frame(int position, const cardlayout::Frame& f);
    CardBuilder& Block(int position, const cardlayout::Block& b);
    CardBuilder& Poke(std::size_t imageOffset, std::initializer_list<std::uint8_t> bytes);

    const Bytes& Image() const { return m_image; }

    // The image behind a container header of the format's size, filled with headerByte.
    Bytes File(CardFormat format, std::uint8_t headerByte = 0) const;

private:
    Bytes m_image;
};

// A Memory Library file: one 8448-byte entry per save, the gap between frame and block zero.
Bytes MlbFile(const std::vector<SaveSpec>& saves);
Bytes MlbEntry(const cardlayout::Frame& f, const cardlayout::Block& b);

using ::kMlbEntrySize;

} // namespace testsupport
