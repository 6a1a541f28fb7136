#pragma once

#include "card/CardLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Which blocks make up each save, decided once from the state, link and size fields of the
// directory frames, and the links a writer gives the blocks of a save it places.
//
// A save's first frame carries its size in bytes (frame bytes 0x04-0x07) and a link to its
// next block; each further block links to the one after it. The two can disagree on damaged or
// hand-edited cards. The rule, chosen so that no save ever takes a block it may not own:
// - a size that is a whole number of blocks, 1 to 15, caps the save at that many blocks: a
//   one-block save never follows its link, whatever it says;
// - the links are followed only through blocks no other save took, in the middle or last state
//   of the same life as the first block (live or deleted), up to the last block or the cap;
// - a size that is no such number (0, not a multiple of 8192, too large) caps nothing, and the
//   links alone decide;
// - a save whose links end before its size does keeps the blocks found;
// - where two saves link to the same block, one whose size is a whole number of blocks gets
//   it before one whose size says nothing, and otherwise the first in position order.
namespace savechain {

// How a save's size field compares with the blocks it was given.
enum class SizeNote : std::uint8_t {
    Agrees,         // the size names exactly the blocks found
    NotWholeBlocks, // 0, not a whole number of blocks, or more than a card holds
    LongerThanLinks // the size names more blocks than its links reach
};

// The block count a first frame's size field names: 1 to 15, or 0 when it names none.
int DeclaredBlocks(const cardlayout::Frame& first);

SizeNote NoteFor(const cardlayout::Frame& first, int nBlocks);

// Whether a frame with a product code starts a save that may go on in further blocks.
bool StartsSave(const cardlayout::Frame& f);

// Whether a frame is the middle or last block of a save in the life `life`.
bool ContinuesSave(const cardlayout::Frame& f, std::uint8_t life);

// The saves of a card image's directory: for each position, the positions of the further
// blocks of the save that starts there, in link order (empty for a one-block save and for
// positions that start none), and which positions some save took as a further block.
struct Directory {
    std::array<std::vector<int>, cardlayout::kSlotCount> further;
    std::array<bool, cardlayout::kSlotCount> claimed{};
};
Directory TraceDirectory(std::span<const cardlayout::Frame, cardlayout::kSlotCount> frames);

// Whether a Memory Library entry with this frame starts a save: it is in use (0x51) and its
// product code (the bytes up to the first zero) is more than white space. A Memory Library file
// has no directory besides, so this is the whole rule, and everything that reads or writes such
// a file goes by it: the loader lists these entries with the further entries they take, a write
// keeps only the saves whose first frame passes, and check calls every other entry stray, since
// the next write drops it.
bool StartsLibrarySave(const cardlayout::Frame& first);

// The half of that rule that no restore changes: the frame's product code is more than white
// space (bytes up to the first zero).
bool NamesItsGame(const cardlayout::Frame& first);

// For a run of entries stored one block after another (a Memory Library file): how many of the
// entries after a save's first entry are its further blocks. They are the middle entries and
// the last that directly follow, in the same life, up to the size field's cap.
int FurtherEntries(const cardlayout::Frame& first, std::span<const cardlayout::Frame> following);

// A frame with its link set to next. The check byte takes the same change as the link bytes,
// so a frame with a correct check byte keeps a correct one, and a wrong one stays as wrong.
cardlayout::Frame Relinked(const cardlayout::Frame& frame, std::uint16_t next);

// A frame with its state byte set to state, the check byte changed by as much, as Relinked does.
cardlayout::Frame Restated(const cardlayout::Frame& frame, std::uint8_t state);

// The link a writer gives block i of a save of k blocks placed from position p on: the next
// position, or the end mark on the last block.
std::uint16_t LinkFor(int i, int k, int p);

} // namespace savechain
