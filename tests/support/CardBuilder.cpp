/*
 * Builds memory card images for tests, and the frames, blocks and .mlb-style entries they are made
 * of. A SaveSpec becomes a directory frame and a data block; CardBuilder copies such pairs into an
 * image that starts out formatted, and File puts a format's header in front. The builder's calls
 * overwrite bytes in place, so the later of two overlapping calls wins: Title or Poke for a save
 * belongs after the Save or Chain that writes it.
 */
#include "CardBuilder.h"

#include "card/ByteAccess.h"

#include <algorithm>
#include <cassert>
#include <cctype>

namespace testsupport {

using namespace cardlayout;

// Letters and digits become two-byte full-width Shift-JIS codes: 'A' gives 82 60, 'b' gives 82 82
// and '7' gives 82 56.
Bytes EncodeTitle(std::string_view text) {
    Bytes out = {'S', 'C', 0x11, 0x01};
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isupper(c)) {
            out.insert(out.end(), {0x82, static_cast<std::uint8_t>(c - 'A' + 0x60)});
        } else if (std::islower(c)) {
            out.insert(out.end(), {0x82, static_cast<std::uint8_t>(c - 'a' + 0x81)});
        } else if (std::isdigit(c)) {
            out.insert(out.end(), {0x82, static_cast<std::uint8_t>(c - '0' + 0x4F)});
        } else if (c == ' ') {
            out.insert(out.end(), {0x81, 0x40});
        } else {
            // Other characters keep their own byte after a space, so they take two bytes as well:
            // '-' gives 20 2D.
            out.insert(out.end(), {0x20, c});
        }
    }
    out.insert(out.end(), {0x00, 0x00});
    // Four leading bytes, two per character and two closing zeros: ten characters take 26 bytes. A
    // longer title would run past its area when MakeBlock copies it.
    assert(out.size() <= kTitleAreaLength);
    return out;
}

const Bytes kTekkenSjis = {0x90, 0x5E, 0x82, 0xCC, 0x8A, 0x69, 0x93, 0xAC, 0x83, 0x51, 0x81,
                           0x5B, 0x83, 0x80, 0x83, 0x74, 0x83, 0x40, 0x83, 0x93, 0x82, 0xF0,
                           0x94, 0x4D, 0x82, 0xAD, 0x82, 0xB3, 0x82, 0xB9, 0x82, 0xE9, 0x81,
                           0x49, 0x81, 0x6D, 0x93, 0x53, 0x8C, 0x9D, 0x81, 0x6E};
const std::string kTekkenText = "真の格闘ゲームファンを熱くさせる![鉄拳]";
const Bytes kTekken2Sjis = {0x8C, 0x83, 0x93, 0xAC, 0x8D, 0xC4, 0x8A, 0x4A, 0x81, 0x49, 0x81, 0x49,
                            0x8D, 0xC5, 0x8B, 0xAD, 0x82, 0xCC, 0x83, 0x7C, 0x83, 0x8A, 0x83, 0x53,
                            0x83, 0x93, 0x8A, 0x69, 0x93, 0xAC, 0x83, 0x51, 0x81, 0x5B, 0x83, 0x80,
                            0x81, 0x6D, 0x93, 0x53, 0x8C, 0x9D, 0x82, 0x51, 0x81, 0x6E};
const std::string kTekken2Text = "激闘再開!!最強のポリゴン格闘ゲーム[鉄拳2]";

// The frame starts as zeros, so a short product code or save id ends in zeros, and a long one is
// cut to its field. The check byte stays zero here; MakeChain computes it for its own frames.
Frame MakeFrame(const SaveSpec& s) {
    Frame f{};
    f[kStateOffset] = s.state;
    std::copy_n(s.productCode.begin(), std::min(s.productCode.size(), kProductCodeLength),
                f.begin() + kProductCodeOffset);
    std::copy_n(s.saveId.begin(), std::min(s.saveId.size(), kSaveIdLength),
                f.begin() + kSaveIdOffset);
    // A save of one block has no next block, as a console writes it.
    WriteU16le(f, kNextBlockOffset, kNoNextBlock);
    return f;
}

Block MakeBlock(const SaveSpec& s) {
    Block b{};
    const Bytes title = EncodeTitle(s.title);
    std::copy(title.begin(), title.end(), b.begin() + kTitleAreaOffset);
    for (std::size_t n = 0; n < kClutEntries; ++n) {
        WriteU16le(b, kClutOffset + 2 * n, s.clut[n]);
    }
    std::fill(b.begin() + IconFrameOffset(0), b.begin() + kSaveDataOffset, s.iconByte);
    std::fill(b.begin() + kSaveDataOffset, b.end(), s.dataByte);
    return b;
}

// XOR of the bytes before the check byte. A frame with only 0x51 and 0x20 set there gives 0x71.
std::uint8_t CheckByte(const cardlayout::Frame& f) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i) {
        x = static_cast<std::uint8_t>(x ^ f[i]);
    }
    return x;
}

// Positions are in chain order and need not ascend: {4, 2} makes the first frame link to 2 and the
// second end the chain. An empty list gives no parts.
std::vector<ChainPart> MakeChain(const SaveSpec& s, const std::vector<int>& positions) {
    std::vector<ChainPart> parts;
    const std::size_t k = positions.size();
    for (std::size_t i = 0; i < k; ++i) {
        ChainPart part;
        if (i == 0) {
            part.frame = MakeFrame(s);
            // Only the first frame carries the size, and it counts the whole chain: three
            // positions give 3 * kBlockSize.
            WriteU32le(part.frame, 0x04, static_cast<std::uint32_t>(k * kBlockSize));
            part.block = MakeBlock(s);
        } else {
            // The high half of the state is kept and the low half tells middle from last: 0x51
            // over three blocks gives 0x51, 0x52, 0x53.
            part.frame[kStateOffset] =
                static_cast<std::uint8_t>((s.state & 0xF0) | (i + 1 == k ? 0x03 : 0x02));
            // The fill differs between neighbouring blocks but repeats after eight, as 8 * 0x20
            // wraps to 0. The index in the first byte still tells those blocks apart.
            part.block.fill(static_cast<std::uint8_t>(s.dataByte + 0x20 * i));
            part.block[0] = static_cast<std::uint8_t>(i);
        }
        WriteU16le(part.frame, kNextBlockOffset,
                   i + 1 < k ? static_cast<std::uint16_t>(positions[i + 1]) : 0xFFFF);
        // Must follow the writes above, since the sum covers state, size and link.
        part.frame[kChecksumOffset] = CheckByte(part.frame);
        parts.push_back(part);
    }
    return parts;
}

Bytes FormattedBlock0Tail() {
    Bytes tail(6144, 0);
    for (std::size_t e = 0; e < 20; ++e) {
        const auto at = tail.begin() + static_cast<long>(128 * e);
        std::fill_n(at, 4, 0xFF);
        std::fill_n(at + 8, 2, 0xFF);
    }
    // The last 128-byte frame starts with 'M', 'C' and ends in their XOR, 0x4D ^ 0x43 = 0x0E.
    tail[6144 - 128] = 'M';
    tail[6144 - 127] = 'C';
    tail[6143] = 0x0E;
    return tail;
}

CardBuilder::CardBuilder() : m_image(kImageSize, 0) {
    std::copy(kHeaderFrame.begin(), kHeaderFrame.end(), m_image.begin());
    for (int p = 0; p < kSlotCount; ++p) {
        Frame(p, kFreeFrame);
    }
    // 0x800 is 16 frames of 128 bytes, and the 6144-byte tail from there ends at 0x2000.
    std::copy(kFormattedBlock0Tail.begin(), kFormattedBlock0Tail.end(), m_image.begin() + 0x800);
}

CardBuilder& CardBuilder::Save(int position, const SaveSpec& s) {
    return Frame(position, MakeFrame(s)).Block(position, MakeBlock(s));
}

// Each position serves both as the place of a part and as the link to it, so a repeated position
// would overwrite an earlier part.
CardBuilder& CardBuilder::Chain(const std::vector<int>& positions, const SaveSpec& s) {
    const std::vector<ChainPart> parts = MakeChain(s, positions);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Frame(positions[i], parts[i].frame).Block(positions[i], parts[i].block);
    }
    return *this;
}

// Copied as given: the check byte is not recomputed.
CardBuilder& CardBuilder::Frame(int position, const cardlayout::Frame& f) {
    std::copy(f.begin(), f.end(), m_image.begin() + static_cast<long>(DirFrameOffset(position)));
    return *this;
}

CardBuilder& CardBuilder::Block(int position, const cardlayout::Block& b) {
    std::copy(b.begin(), b.end(), m_image.begin() + static_cast<long>(BlockOffset(position)));
    return *this;
}

// The offset counts from the start of the image, not of the file, whose header File adds later.
CardBuilder& CardBuilder::Poke(std::size_t imageOffset, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), m_image.begin() + static_cast<long>(imageOffset));
    return *this;
}

CardBuilder& CardBuilder::Title(int position, const Bytes& sjis) {
    // Ended by a zero, as the console ends a title shorter than its field.
    assert(sjis.size() < kTitleTextLength);
    const auto text = m_image.begin() + static_cast<long>(BlockOffset(position) + kTitleTextOffset);
    // Clearing the whole field first removes what a longer earlier title left behind the new one.
    std::fill_n(text, kTitleTextLength, 0);
    std::copy(sjis.begin(), sjis.end(), text);
    return *this;
}

Bytes CardBuilder::File(CardFormat format, std::uint8_t headerByte) const {
    Bytes out(GetCardFormatInfo(format).headerSize, headerByte);
    out.insert(out.end(), m_image.begin(), m_image.end());
    return out;
}

// Bytes outside the frame and the block stay zero.
Bytes MlbEntry(const cardlayout::Frame& f, const cardlayout::Block& b) {
    Bytes out(kMlbEntrySize, 0);
    std::copy(f.begin(), f.end(), out.begin());
    std::copy(b.begin(), b.end(), out.begin() + kMlbBlockOffset);
    return out;
}

Bytes MlbEntries(const std::vector<ChainPart>& parts) {
    Bytes out;
    for (const auto& part : parts) {
        const Bytes e = MlbEntry(part.frame, part.block);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// Saves follow each other with no file header, one entry each; chains go through MlbEntries.
Bytes MlbFile(const std::vector<SaveSpec>& saves) {
    Bytes out;
    for (const auto& s : saves) {
        const Bytes e = MlbEntry(MakeFrame(s), MakeBlock(s));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

} // namespace testsupport
