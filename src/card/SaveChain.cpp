/*
 * Works out which frames make up one save, and patches link and state bytes. TraceDirectory
 * follows the stored links across a directory, while FurtherEntries goes by adjacency; both bound
 * the length with FurtherCap and test each candidate with ContinuesSave. Relinked and Restated
 * return changed copies and adjust the check byte by the difference alone, so they can be applied
 * one after the other in either order.
 */
#include "card/SaveChain.h"

#include "card/ByteAccess.h"

#include <algorithm>
#include <string_view>

namespace savechain {

using namespace cardlayout;

namespace {

constexpr std::size_t kSizeOffset = 0x04;

} // namespace

int DeclaredBlocks(const Frame& first) {
    const std::uint32_t size = ReadU32le(first, kSizeOffset);
    // With 8192-byte blocks, 24576 gives 3, while 8193 and 131072 (16 blocks) give 0.
    if (size == 0 || size % kBlockSize != 0 || size / kBlockSize > kSlotCount) {
        return 0;
    }
    return static_cast<int>(size / kBlockSize);
}

// Expects nBlocks, first block included, to stay within the declared count, as FurtherCap ensures;
// any mismatch is reported as LongerThanLinks.
SizeNote NoteFor(const Frame& first, int nBlocks) {
    const int declared = DeclaredBlocks(first);
    if (declared == 0) {
        return SizeNote::NotWholeBlocks;
    }
    return declared == nBlocks ? SizeNote::Agrees : SizeNote::LongerThanLinks;
}

bool StartsSave(const Frame& f) {
    // Only the first product code byte is tested, and the life is not, so deleted saves start
    // chains too.
    return f[kProductCodeOffset] != 0 && StateLinkPart(f[kStateOffset]) == kLinkFirst;
}

bool ContinuesSave(const Frame& f, std::uint8_t life) {
    const std::uint8_t state = f[kStateOffset];
    const std::uint8_t part = StateLinkPart(state);
    return StateLife(state) == life && (part == kLinkMiddle || part == kLinkLast);
}

namespace {

// Most further blocks a save with this first frame may take.
int FurtherCap(const Frame& first) {
    const int declared = DeclaredBlocks(first);
    // The first block is not counted: a size of 3 blocks allows 2 more, and an unusable size
    // allows 14.
    return declared == 0 ? kSlotCount - 1 : declared - 1;
}

} // namespace

Directory TraceDirectory(std::span<const Frame, kSlotCount> frames) {
    Directory dir;
    // Saves whose size field vouches for their length are traced first, so that a save whose
    // size says nothing cannot take their blocks; within each round, in position order.
    for (const bool bSized : {true, false}) {
        for (int head = 0; head < kSlotCount; ++head) {
            const Frame& first = frames[static_cast<std::size_t>(head)];
            if (!StartsSave(first) || (DeclaredBlocks(first) != 0) != bSized) {
                continue;
            }
            const int cap = FurtherCap(first);
            const std::uint8_t life = StateLife(first[kStateOffset]);
            auto& chain = dir.further[static_cast<std::size_t>(head)];
            std::uint16_t next = ReadU16le(first, kNextBlockOffset);
            // Claimed blocks are never taken twice, so the walk ends after at most 14 steps
            // even on a looping chain.
            while (static_cast<int>(chain.size()) < cap && next < kSlotCount) {
                const auto i = static_cast<std::size_t>(next);
                // A first frame fails ContinuesSave, so a link back to the head ends the walk.
                if (dir.claimed[i] || !ContinuesSave(frames[i], life)) {
                    break;
                }
                dir.claimed[i] = true;
                chain.push_back(next);
                // The last block is kept, but its own link is never read.
                if (StateLinkPart(frames[i][kStateOffset]) == kLinkLast) {
                    break;
                }
                next = ReadU16le(frames[i], kNextBlockOffset);
            }
        }
    }
    return dir;
}

bool StartsLibrarySave(const Frame& first) {
    return first[kStateOffset] == kStateInUse && NamesItsGame(first);
}

bool NamesItsGame(const Frame& first) {
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    for (std::size_t i = kProductCodeOffset; i < kProductCodeOffset + kProductCodeLength; ++i) {
        // Bytes behind the first zero do not count: a space, a zero and then letters name no game.
        if (first[i] == 0) {
            break;
        }
        if (kWhiteSpace.find(static_cast<char>(first[i])) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

int FurtherEntries(const Frame& first, std::span<const Frame> following) {
    const int cap = FurtherCap(first);
    const std::uint8_t life = StateLife(first[kStateOffset]);
    int n = 0;
    for (const Frame& f : following) {
        // Testing the cap before the frame lets a one-block save take nothing.
        if (n == cap || !ContinuesSave(f, life)) {
            break;
        }
        ++n;
        if (StateLinkPart(f[kStateOffset]) == kLinkLast) {
            break;
        }
    }
    return n;
}

Frame Relinked(const Frame& frame, std::uint16_t next) {
    Frame f = frame;
    const std::uint16_t old = ReadU16le(f, kNextBlockOffset);
    WriteU16le(f, kNextBlockOffset, next);
    // From link 0x0001 to 0x0102 the difference is 0x0103, so the check byte changes by 0x03 ^
    // 0x01 = 0x02.
    const auto diff = static_cast<std::uint16_t>(old ^ next);
    f[kChecksumOffset] =
        static_cast<std::uint8_t>(f[kChecksumOffset] ^ (diff & 0xFFu) ^ ((diff >> 8) & 0xFFu));
    return f;
}

Frame Restated(const Frame& frame, std::uint8_t state) {
    Frame f = frame;
    // Must be taken before the state byte is overwritten, or the difference would be zero.
    const auto diff = static_cast<std::uint8_t>(f[kStateOffset] ^ state);
    f[kStateOffset] = state;
    f[kChecksumOffset] = static_cast<std::uint8_t>(f[kChecksumOffset] ^ diff);
    return f;
}

std::uint16_t LinkFor(int i, int k, int p) {
    // For k = 3 and p = 4 the links are 5, 6 and the end mark.
    return i + 1 < k ? static_cast<std::uint16_t>(p + i + 1) : kNoNextBlock;
}

} // namespace savechain
