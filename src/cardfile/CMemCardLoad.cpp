#include "cardfile/CMemCard.h"

#include "card/ByteAccess.h"
#include "platform/CFile.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// Reads bytes at offset. Where the file ends first, the rest reads as zero: a short file must
// not leave whatever the buffer held before in a save.
void ReadAt(CFile& file, std::uint64_t offset, std::span<std::uint8_t> bytes) {
    file.Seek(offset);
    const std::size_t got = file.Read(bytes);
    std::ranges::fill(bytes.subspan(got), std::uint8_t{0});
}

void TrimTrailingSpace(std::string& text) {
    const auto last = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(last == std::string::npos ? 0 : last + 1);
}

using namespace cardlayout;

// What was read at each of the 15 positions, kept until the saves that run over several blocks
// have been traced.
struct Position {
    Frame frame{};
    Block block{};
};

// Whether a position starts a save that may go on in further blocks: a named first block.
bool StartsSave(const Frame& f) {
    return f[kProductCodeOffset] != 0 && StateLinkPart(f[kStateOffset]) == kLinkFirst;
}

// The positions of the further blocks of the save that starts at head, in link order. A link
// is followed only to a position no other save has claimed, whose state marks a middle or last
// block of a save in the same life as the head (live or deleted); the walk ends at the last
// block, at the end mark, at the first link that does not fit, and after 14 steps at most, so
// a broken or looping chain keeps the blocks found so far.
std::vector<int> TraceChain(const std::vector<Position>& positions, int head,
                            std::vector<bool>& claimed) {
    const std::uint8_t life =
        StateLife(positions[static_cast<std::size_t>(head)].frame[kStateOffset]);
    std::vector<int> chain;
    std::uint16_t next =
        ReadU16le(positions[static_cast<std::size_t>(head)].frame, kNextBlockOffset);
    while (chain.size() + 1 < static_cast<std::size_t>(kSlotCount) && next < kSlotCount) {
        const auto i = static_cast<std::size_t>(next);
        const std::uint8_t state = positions[i].frame[kStateOffset];
        const std::uint8_t part = StateLinkPart(state);
        if (claimed[i] || StateLife(state) != life || (part != kLinkMiddle && part != kLinkLast)) {
            break;
        }
        claimed[i] = true;
        chain.push_back(next);
        if (part == kLinkLast) {
            break;
        }
        next = ReadU16le(positions[i].frame, kNextBlockOffset);
    }
    return chain;
}

// Memory Library entries of a save over several blocks follow its first entry directly.
bool ContinuesSave(const Frame& f) {
    return f[kStateOffset] == kStateMiddle || f[kStateOffset] == kStateLast;
}

} // namespace

void CMemCard::LoadFile() {
    CFile file(m_strFileName, CFile::Mode::Read);

    if (m_nFormat == kFormatMLB) {
        // Every entry that starts inside the file is read, a short last one included; the
        // entry number counts skipped entries too, so it stays the place in the file.
        // The further blocks of a save are the middle and last entries right behind a kept
        // entry; anything else ends the save and is judged as an entry of its own.
        const std::uint64_t length = file.GetLength();
        CMemRecord* pOpen = nullptr; // the kept save that may still take further entries
        int nEntry = 0;
        for (std::uint64_t o = 0; o < length; o += kMlbEntrySize, ++nEntry) {
            auto rec = std::make_unique<CMemRecord>();
            ReadAt(file, o + kMlbFrameOffset, rec->m_frame);
            ReadAt(file, o + kMlbBlockOffset, rec->m_block);
            if (pOpen != nullptr && ContinuesSave(rec->m_frame)) {
                pOpen->m_more.push_back({rec->m_frame, rec->m_block, nEntry});
                if (rec->m_frame[kStateOffset] == kStateLast || pOpen->BlockCount() == kSlotCount) {
                    pOpen = nullptr;
                }
                continue;
            }
            pOpen = nullptr;
            rec->Decode(nEntry);
            TrimTrailingSpace(rec->m_strProductCode);
            if (!rec->m_strProductCode.empty() && rec->m_frame[kStateOffset] == kStateInUse) {
                pOpen = rec.get();
                m_records.push_back(std::move(rec));
            }
        }
    } else {
        // A position holds a save when its product code is not empty and no save that runs
        // over several blocks has claimed it; the container header and the rest of block 0 are
        // not looked at. Each position is kept as read, so that saves can be traced through
        // their links once all of them are in.
        const std::uint64_t header = ImageHeaderSize(m_nFormat);
        std::vector<Position> positions(static_cast<std::size_t>(kSlotCount));
        for (int p = 0; p < kSlotCount; ++p) {
            auto rec = std::make_unique<CMemRecord>();
            Position& pos = positions[static_cast<std::size_t>(p)];
            ReadAt(file, header + DirFrameOffset(p), pos.frame);
            ReadAt(file, header + BlockOffset(p), pos.block);
            rec->m_frame = pos.frame;
            rec->m_block = pos.block;
            if (rec->Decode(p) == 1) {
                m_records.push_back(std::move(rec));
            }
        }

        // Saves are traced in position order, so of two that link to the same block the
        // first one gets it. A claimed block is never a save of its own, whatever product code
        // its frame still carries.
        std::vector<bool> claimed(static_cast<std::size_t>(kSlotCount), false);
        std::vector<std::vector<int>> chains(static_cast<std::size_t>(kSlotCount));
        for (int p = 0; p < kSlotCount; ++p) {
            if (StartsSave(positions[static_cast<std::size_t>(p)].frame)) {
                chains[static_cast<std::size_t>(p)] = TraceChain(positions, p, claimed);
            }
        }
        std::erase_if(m_records, [&](const std::unique_ptr<CMemRecord>& rec) {
            return claimed[static_cast<std::size_t>(rec->m_nSlot)];
        });
        for (auto& rec : m_records) {
            for (const int q : chains[static_cast<std::size_t>(rec->m_nSlot)]) {
                const Position& pos = positions[static_cast<std::size_t>(q)];
                rec->m_more.push_back({pos.frame, pos.block, q});
            }
        }
    }
    file.Close();

    if (m_records.empty()) {
        m_nCount = 0;
    } else {
        m_pCurRecord = m_records.front().get();
        m_nCount = static_cast<int>(m_records.size());
    }
}
