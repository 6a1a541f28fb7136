/*
 * Builds, byte by byte, the card files that tests compare with what the writers produce, and reads
 * loaded cards back into plain values for such comparisons. FrameAt and BlockAt turn a position
 * into file offsets, and PutSave and PutBlock write through them. NewCardFile puts a container
 * header in front of a CardBuilder image, while UpdatedInPlace edits a copy of an existing file.
 * For GME both finish with HeaderFromDirectory, which reads the directory frames and so has to run
 * after they are in place.
 */
#include "CardFiles.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <span>

namespace testsupport {

using namespace cardlayout;

namespace {

constexpr std::size_t kEntry = 8448;
constexpr std::size_t kEntryBlock = 256;

// Overwrites in place and grows the file when the range ends past it, never shrinking it. Bytes
// skipped over become zero: on an empty Memory Library file the frame goes to offset 0 and the
// block to 256, and the growth between them leaves the gap zero.
void Put(Bytes& file, std::size_t offset, std::span<const std::uint8_t> bytes) {
    if (file.size() < offset + bytes.size()) {
        file.resize(offset + bytes.size(), 0);
    }
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
}

std::size_t Header(CardFormat format) {
    // Formats other than MEM and GME get 0, so their image starts at the first byte of the file.
    return format == kFormatMEM ? 64 : format == kFormatGME ? 3904 : 0;
}

} // namespace

bool IsImageFormat(CardFormat format) {
    return format != kFormatMLB;
}

std::vector<CardFormat> ImageFormats() {
    std::vector<CardFormat> formats;
    for (const CardFormat format : kAllCardFormats) {
        if (GetCardFormatInfo(format).isImage) {
            formats.push_back(format);
        }
    }
    return formats;
}

std::size_t FrameAt(CardFormat format, int p) {
    const auto i = static_cast<std::size_t>(p);
    // The i + 1 steps over the header frame of block 0. Position 0 of a MEM file is at 64 + 128 =
    // 192; entry 2 of a Memory Library file, which has no such frame, is at 2 * 8448 = 16896.
    return IsImageFormat(format) ? Header(format) + 128 * (i + 1) : kEntry * i;
}

std::size_t BlockAt(CardFormat format, int p) {
    const auto i = static_cast<std::size_t>(p);
    // Position 0 of a GME file has its block at 3904 + 8192 = 12096, past the container header and
    // block 0. Entry 2 of a Memory Library file has it at 16896 + 256 = 17152.
    return IsImageFormat(format) ? Header(format) + 8192 * (i + 1) : kEntry * i + kEntryBlock;
}

Bytes MemHeader() {
    // Filled into a zeroed buffer rather than grown from a shorter one: g++ 12 at -O2 takes
    // the growing copy for an out-of-bounds access.
    const std::uint8_t start[] = {'V', 'g', 's', 'M', 1, 0, 0, 0,    1,
                                  0,   0,   0,   1,   0, 0, 0, 0x00, 0x02};
    Bytes h(64, 0);
    std::copy(std::begin(start), std::end(start), h.begin());
    return h;
}

Bytes GmeHeader(int nSaves) {
    const char signature[] = "123-456-STD";
    Bytes h(3904, 0);
    // Copies 11 characters, leaving out the literal's terminating zero.
    std::copy(signature, signature + 11, h.begin());
    h[18] = 0x01;
    h[20] = 0x01;
    h[21] = 0x4D;
    // One state byte per position from 22 and one next-block byte from 38. These are starting
    // values for saves of one block; HeaderFromDirectory replaces them where the directory says
    // otherwise.
    for (int p = 0; p < 15; ++p) {
        h[static_cast<std::size_t>(22 + p)] = p < nSaves ? 0x51 : 0xA0;
        h[static_cast<std::size_t>(38 + p)] = p < nSaves ? 0xFF : 0x00;
    }
    return h;
}

void HeaderFromDirectory(Bytes& file, const Bytes& before) {
    for (std::size_t p = 0; p < 15; ++p) {
        const std::size_t frame = 3904 + 128 * (p + 1);
        const std::uint8_t state = file[frame];
        file[22 + p] = state;
        if (state != 0xA0) {
            file[38 + p] = file[frame + 8];
        } else if (before[frame] != 0xA0) {
            file[38 + p] = 0x00;
            std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(0x40 + 256 * p), 256,
                        std::uint8_t{0});
        }
    }
}

Bytes NewCardFile(CardFormat format, const std::vector<SaveSpec>& saves) {
    if (!IsImageFormat(format)) {
        return MlbFile(saves);
    }
    CardBuilder image;
    for (std::size_t p = 0; p < saves.size(); ++p) {
        image.Save(static_cast<int>(p), saves[p]);
    }
    Bytes out = format == kFormatMEM   ? MemHeader()
                : format == kFormatGME ? GmeHeader(static_cast<int>(saves.size()))
                                       : Bytes();
    out.insert(out.end(), image.Image().begin(), image.Image().end());
    if (format == kFormatGME) {
        // An all-zero "before" has no state 0xA0, so each free position counts as just freed and
        // has its next-block byte and comment cleared.
        HeaderFromDirectory(out, Bytes(out.size(), 0));
    }
    return out;
}

void PutSave(Bytes& file, CardFormat format, int p, const SaveSpec& s) {
    Put(file, FrameAt(format, p), MakeFrame(s));
    Put(file, BlockAt(format, p), MakeBlock(s));
}

void PutBlock(Bytes& file, CardFormat format, int p, const Frame& f, const Block& b) {
    Put(file, FrameAt(format, p), f);
    Put(file, BlockAt(format, p), b);
}

Bytes UpdatedInPlace(CardFormat format, Bytes before,
                     const std::vector<std::pair<int, SaveSpec>>& written, int n) {
    // The edits go to a copy because before is still needed at the end, for its signature and its
    // old directory states.
    Bytes out = before;
    for (const auto& [p, s] : written) {
        PutSave(out, format, p, s);
    }
    if (!IsImageFormat(format)) {
        // Cuts the entries from n on, or pads with zeros when the file is shorter than n entries.
        out.resize(kEntry * static_cast<std::size_t>(n), 0);
        return out;
    }
    const Block zero{};
    // Runs after the saves are written, so a save given at position n or later ends up free too.
    for (int q = n; q < 15; ++q) {
        Put(out, FrameAt(format, q), kFreeFrame);
        Put(out, BlockAt(format, q), zero);
    }
    if (format == kFormatGME) {
        // A header that is no DexDrive header is made anew; a DexDrive header is kept.
        const std::string_view signature = "123-456-STD";
        if (!std::equal(signature.begin(), signature.end(), before.begin())) {
            Put(out, 0, GmeHeader(n));
        }
        // Comes after both the directory edits and a possible new header: it reads the former and
        // corrects the states the latter assumed.
        HeaderFromDirectory(out, before);
    }
    return out;
}

std::unique_ptr<CMemRecord> MakeRecord(const SaveSpec& s, int nSlot) {
    auto rec = std::make_unique<CMemRecord>();
    // Decode works on the record's own bytes, so frame and block have to be filled in first.
    rec->m_frame = MakeFrame(s);
    rec->m_block = MakeBlock(s);
    rec->Decode(nSlot);
    return rec;
}

std::unique_ptr<CMemCard> LoadCard(const std::string& path, CardFormat format) {
    auto card = std::make_unique<CMemCard>();
    card->m_strFileName = path;
    card->m_nFormat = format;
    card->LoadFile();
    return card;
}

std::vector<std::pair<Frame, Block>> LiveSaves(const CMemCard& card) {
    std::vector<std::pair<Frame, Block>> out;
    // LiveRecord gives null past the last live record, which ends the loop; a card without live
    // records yields an empty list.
    for (int n = 0; const CMemRecord* r = card.LiveRecord(n); ++n) {
        out.emplace_back(r->m_frame, r->m_block);
    }
    return out;
}

Frame Unlinked(const Frame& f) {
    Frame out = f;
    // XORs the old link bytes out of the check byte before they are overwritten. The new bytes FF
    // and FF cancel each other, so nothing has to be XORed in. With link 02 00 the check byte
    // changes by 02. A check byte that was wrong stays wrong by the same amount, so a comparison
    // still shows it.
    out[0x7F] = static_cast<std::uint8_t>(out[0x7F] ^ out[0x08] ^ out[0x09]);
    out[0x08] = out[0x09] = 0xFF;
    return out;
}

std::vector<SaveBlocks> LiveSaveBlocks(const CMemCard& card) {
    std::vector<SaveBlocks> out;
    for (int n = 0; const CMemRecord* r = card.LiveRecord(n); ++n) {
        SaveBlocks blocks;
        for (int i = 0; i < r->BlockCount(); ++i) {
            blocks.emplace_back(Unlinked(r->BlockFrame(i)), r->BlockData(i));
        }
        out.push_back(std::move(blocks));
    }
    return out;
}

std::vector<std::vector<int>> BlockSlots(const CMemCard& card) {
    std::vector<std::vector<int>> out;
    // Walks m_records itself, not LiveRecord, so records that LiveRecord passes over get a row as
    // well.
    for (const auto& r : card.m_records) {
        std::vector<int> slots;
        for (int i = 0; i < r->BlockCount(); ++i) {
            slots.push_back(r->BlockSlot(i));
        }
        out.push_back(std::move(slots));
    }
    return out;
}

SaveSpec NumberedSave(int i) {
    // Keeps the number at two digits, so the codes and names have the same length for each i.
    assert(i >= 0 && i < 100);
    const std::string two = std::string(1, static_cast<char>('0' + i / 10)) +
                            std::string(1, static_cast<char>('0' + i % 10));
    SaveSpec s;
    s.productCode = "SLUS-000" + two;
    s.saveId = "GAME00" + two;
    s.title = "SAVE " + two;
    s.clut[1] = static_cast<std::uint16_t>(0x1F + i);
    // Runs from 0x11 to 0xFF and is never 0, but repeats after 15 saves: i = 0 and i = 15 both
    // give 0x11. The data byte tells those apart, 0xC0 against 0xCF; it wraps to 0x00 at i = 64
    // without repeating below 100.
    s.iconByte = static_cast<std::uint8_t>(0x11 * (i % 15 + 1));
    s.dataByte = static_cast<std::uint8_t>(0xC0 + i);
    return s;
}

} // namespace testsupport
