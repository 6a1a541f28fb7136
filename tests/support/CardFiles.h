#pragma once

#include "CardBuilder.h"

#include "cardfile/CMemCard.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Whole card files as the writers should leave them, written out from the container layouts
// independently of the writers, and a few shortcuts for loading cards.
namespace testsupport {

bool IsImageFormat(CardFormat format);

// The containers that hold a card image, in code order, as the format table has them: the
// suites that run over every image container take them from here, so a new row is run too.
std::vector<CardFormat> ImageFormats();

// File offsets of the directory frame and the block of position (or entry) p.
std::size_t FrameAt(CardFormat format, int p);
std::size_t BlockAt(CardFormat format, int p);

// The container headers a new file gets.
Bytes MemHeader();
Bytes GmeHeader(int nSaves);

// Sets the states of a GME file's header to those of its directory and the next-block bytes of
// the positions in use to their frames' links; a position that before held something and now is
// free loses its next-block byte and its comment: the header as a write leaves it.
void HeaderFromDirectory(Bytes& file, const Bytes& before);

// A card file holding the saves at positions (entries) 0..n-1, as the writer creates it from a
// card of no image: block 0 from frame 16 on as a console's format leaves it (CardBuilder).
Bytes NewCardFile(CardFormat format, const std::vector<SaveSpec>& saves);

// What an update in place makes of `before`: each given save written at its position, and then
// every position from n on free (image containers) and the GME header's states taken from the
// directory (HeaderFromDirectory), or the file cut after entry n - 1 (Memory Library). Block 0
// from frame 16 on stays as it was.
Bytes UpdatedInPlace(CardFormat format, Bytes before,
                     const std::vector<std::pair<int, SaveSpec>>& written, int n);

// Copies frame and block bytes into a file image at the offsets of position p, growing it.
void PutSave(Bytes& file, CardFormat format, int p, const SaveSpec& s);
void PutBlock(Bytes& file, CardFormat format, int p, const cardlayout::Frame& f,
              const cardlayout::Block& b);

// A record as Copy would append it: made from a save, decoded with the place it came from.
std::unique_ptr<CMemRecord> MakeRecord(const SaveSpec& s, int nSlot);

std::unique_ptr<CMemCard> LoadCard(const std::string& path, CardFormat format);

// The saves of a card as the writers see them: frame and block of each live record, in order.
std::vector<std::pair<cardlayout::Frame, cardlayout::Block>> LiveSaves(const CMemCard& card);

// A frame with its link to the next block set to 0xFFFF and its check byte changed by as much:
// what a frame says apart from where the save's blocks sit.
cardlayout::Frame Unlinked(const cardlayout::Frame& f);

// Every block of each live record, first block first, frames Unlinked: what the saves hold,
// wherever a writer put them.
using SaveBlocks = std::vector<std::pair<cardlayout::Frame, cardlayout::Block>>;
std::vector<SaveBlocks> LiveSaveBlocks(const CMemCard& card);

// Per record, in list order: the places (positions or entries) its blocks were read from.
std::vector<std::vector<int>> BlockSlots(const CMemCard& card);

// Distinct saves for tests that need several: product code, name and content all differ.
SaveSpec NumberedSave(int i);

} // namespace testsupport
