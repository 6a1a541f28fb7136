#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The raw layout of one PlayStation memory card image. Every offset here is relative to the
// first byte of the image, that is, to the end of whatever container header precedes it.
namespace cardlayout {

// Units.
inline constexpr std::size_t kFrameSize = 0x80;
inline constexpr std::size_t kFramesPerBlock = 64;
inline constexpr std::size_t kBlockSize = kFrameSize * kFramesPerBlock;
inline constexpr std::size_t kBlocksPerCard = 16;
inline constexpr std::size_t kImageSize = kBlockSize * kBlocksPerCard;

// Block 0 is the directory; blocks 1..15 hold saves. Position p (0..14) is described by
// directory frame p + 1 and owns block p + 1.
inline constexpr int kSlotCount = static_cast<int>(kBlocksPerCard) - 1;

inline constexpr std::size_t DirFrameOffset(int position) {
    return kFrameSize * static_cast<std::size_t>(position + 1);
}
inline constexpr std::size_t BlockOffset(int position) {
    return kBlockSize * static_cast<std::size_t>(position + 1);
}

// Frames 16..63 of block 0: the list of broken sectors (frames 16..35), the frames that stand in
// for them (36..55), unused frames and, last, the frame a console writes to test the card. The
// card keeps them as read; an update in place of its own file leaves them alone.
inline constexpr std::size_t kDirectoryTailOffset = DirFrameOffset(kSlotCount);
inline constexpr std::size_t kDirectoryTailSize = kBlockSize - kDirectoryTailOffset;
inline constexpr std::size_t kBrokenSectorEntries = 20;
inline constexpr std::size_t kWriteTestFrameOffset = kBlockSize - kFrameSize;

// Directory frame fields.
inline constexpr std::size_t kStateOffset = 0x00;
inline constexpr std::size_t kSaveSizeOffset = 0x04; // first block: the save's size in bytes
inline constexpr std::size_t kNextBlockOffset = 0x08;
// The console names a save with 20 characters from 0x0A on: a region ("BA", "BE", "BI"), the
// product code and the save identifier, ended by a zero byte.
inline constexpr std::size_t kRegionOffset = 0x0A;
inline constexpr std::size_t kRegionLength = 2;
inline constexpr std::size_t kProductCodeOffset = 0x0C;
inline constexpr std::size_t kProductCodeLength = 10;
inline constexpr std::size_t kSaveIdOffset = kProductCodeOffset + kProductCodeLength;
inline constexpr std::size_t kSaveIdLength = 8;
inline constexpr std::size_t kChecksumOffset = kFrameSize - 1;

inline constexpr std::uint8_t kStateInUse = 0x51;
inline constexpr std::uint8_t kStateFree = 0xA0;

// A save over several blocks: the low nibble of each block's state says first (1), middle (2)
// or last (3) block, the high nibble 5 while the save is live and A once the console deleted
// it. The first block's frame carries the product code; bytes 0x08-0x09 of every frame hold the
// position of the next block, kNoNextBlock on the last.
inline constexpr std::uint8_t kStateMiddle = 0x52;
inline constexpr std::uint8_t kStateLast = 0x53;
inline constexpr std::uint8_t kLinkFirst = 0x1;
inline constexpr std::uint8_t kLinkMiddle = 0x2;
inline constexpr std::uint8_t kLinkLast = 0x3;
inline constexpr std::uint8_t StateLinkPart(std::uint8_t state) {
    return static_cast<std::uint8_t>(state & 0x0Fu);
}
inline constexpr std::uint8_t StateLife(std::uint8_t state) {
    return static_cast<std::uint8_t>(state & 0xF0u);
}
inline constexpr std::uint16_t kNoNextBlock = 0xFFFF;
inline constexpr std::uint8_t kLifeLive = 0x50;
inline constexpr std::uint8_t kLifeDeleted = 0xA0;
static_assert(StateLinkPart(kStateInUse) == kLinkFirst && StateLinkPart(kStateLast) == kLinkLast);
static_assert(StateLife(kStateMiddle) == StateLife(kStateInUse));
static_assert(StateLife(kStateInUse) == kLifeLive && StateLife(kStateFree) == kLifeDeleted);

// First block of a save.
inline constexpr std::size_t kTitleAreaOffset = 0x00;
inline constexpr std::size_t kTitleCodeCount =
    40; // two-byte Shift-JIS codes, the first two dropped
inline constexpr std::size_t kTitleAreaLength = kTitleCodeCount * 2;
// The title as the console shows it: up to 64 bytes of Shift-JIS after the "SC" mark, the icon
// flag and the block count, ended early by a zero byte. Unlike the two-byte codes above it may
// mix in single-byte characters.
inline constexpr std::size_t kTitleTextOffset = 0x04;
inline constexpr std::size_t kTitleTextLength = 64;
// The icon's display flag: 0x11, 0x12 or 0x13 for an icon of 1, 2 or 3 frames.
inline constexpr std::size_t kIconFlagOffset = 0x02;
inline constexpr std::size_t kClutOffset = 0x60;
inline constexpr std::size_t kClutEntries = 16;
inline constexpr std::size_t kClutSize = kClutEntries * 2;
inline constexpr std::size_t kIconFrameCount = 3;
inline constexpr std::size_t kIconFrameSize = kFrameSize;
inline constexpr std::size_t kIconSide = 16;
inline constexpr std::size_t IconFrameOffset(std::size_t n) {
    return kFrameSize * (n + 1);
}
inline constexpr std::size_t kSaveDataOffset = IconFrameOffset(kIconFrameCount);

static_assert(kBlockSize == 8192);
static_assert(kImageSize == 131072);
static_assert(DirFrameOffset(0) == 0x80 && DirFrameOffset(kSlotCount - 1) == 0x780);
static_assert(BlockOffset(kSlotCount - 1) + kBlockSize == kImageSize);
static_assert(kDirectoryTailOffset == 0x800 && kDirectoryTailSize == 6144);
static_assert(kSaveIdOffset == 0x16 && kSaveIdOffset + kSaveIdLength == 0x1E);
static_assert(kRegionOffset + kRegionLength == kProductCodeOffset);
static_assert(kSaveSizeOffset + 4 == kNextBlockOffset && kNextBlockOffset + 2 == kRegionOffset);
static_assert(kTitleAreaLength == 0x50 && kTitleAreaLength <= kClutOffset);
static_assert(
    kTitleTextOffset == kTitleAreaOffset + 2 * 2,
    "the console's title starts where the ASCII title starts once its two codes are dropped");
static_assert(kTitleTextOffset + kTitleTextLength <= kTitleAreaOffset + kTitleAreaLength);
static_assert(kClutOffset + kClutSize == IconFrameOffset(0));
static_assert(IconFrameOffset(2) == 0x180 && kSaveDataOffset == 0x200);
static_assert(kIconSide * kIconSide / 2 == kIconFrameSize, "two 4-bit pixels per byte");

using Frame = std::array<std::uint8_t, kFrameSize>;
using Block = std::array<std::uint8_t, kBlockSize>;

// Frame 0 as written into a new card file: "MC", zeros, and its XOR check byte.
inline constexpr Frame MakeHeaderFrame() {
    Frame f{};
    f[0] = 0x4D;
    f[1] = 0x43;
    f[kChecksumOffset] = 0x0E;
    return f;
}

// The frame written into every position that holds no save.
inline constexpr Frame MakeFreeFrame() {
    Frame f{};
    f[kStateOffset] = kStateFree;
    f[kChecksumOffset] = 0xA0;
    return f;
}

inline constexpr Frame kHeaderFrame = MakeHeaderFrame();
inline constexpr Frame kFreeFrame = MakeFreeFrame();

using DirectoryTail = std::array<std::uint8_t, kDirectoryTailSize>;

// Frames 16..63 of block 0 as a console's format leaves them, and as nearly every real card
// holds them: each broken-sector entry names no sector (0xFFFFFFFF, its link 0xFFFF, check
// byte 0), the frames behind them zero, and the write-test frame a copy of the header frame.
// Zeros there would name sector 0 broken twenty times over.
inline constexpr DirectoryTail MakeFormattedTail() {
    DirectoryTail t{};
    for (std::size_t e = 0; e < kBrokenSectorEntries; ++e) {
        const std::size_t at = e * kFrameSize;
        for (std::size_t i = 0; i < 4; ++i) {
            t[at + i] = 0xFF;
        }
        t[at + kNextBlockOffset] = 0xFF;
        t[at + kNextBlockOffset + 1] = 0xFF;
        // Six bytes of 0xFF: their XOR, the check byte, is 0.
    }
    for (std::size_t i = 0; i < kFrameSize; ++i) {
        t[kWriteTestFrameOffset - kDirectoryTailOffset + i] = kHeaderFrame[i];
    }
    return t;
}

inline constexpr DirectoryTail kFormattedTail = MakeFormattedTail();

// Both constant frames carry a correct check byte: the XOR of bytes 0x00..0x7E.
inline constexpr std::uint8_t FrameXor(const Frame& f) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i) {
        x = static_cast<std::uint8_t>(x ^ f[i]);
    }
    return x;
}
static_assert(FrameXor(kHeaderFrame) == kHeaderFrame[kChecksumOffset]);
static_assert(FrameXor(kFreeFrame) == kFreeFrame[kChecksumOffset]);

} // namespace cardlayout
