#include "cardfile/CMemCard.h"

#include "card/SaveChain.h"
#include "platform/CFile.h"

#include <algorithm>
#include <array>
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

// One entry of a Memory Library file as read.
struct Entry {
    Frame frame{};
    Block block{};
};

} // namespace

void CMemCard::LoadFile() {
    CFile file(m_strFileName, CFile::Mode::Read);
    const CardFormatInfo& info = GetCardFormatInfo(m_nFormat);

    if (!info.isImage) {
        // Every entry that starts inside the file is read, a short last one included; the
        // entry number counts skipped entries too, so it stays the place in the file. A kept
        // entry (a save in use with a product code) takes the entries behind it that the
        // save-chain rule gives it; anything else is judged as an entry of its own.
        const std::uint64_t length = file.GetLength();
        std::vector<Entry> entries;
        for (std::uint64_t o = 0; o < length; o += kMlbEntrySize) {
            Entry& e = entries.emplace_back();
            ReadAt(file, o + kMlbFrameOffset, e.frame);
            ReadAt(file, o + kMlbBlockOffset, e.block);
        }
        std::vector<Frame> frames;
        frames.reserve(entries.size());
        for (const Entry& e : entries) {
            frames.push_back(e.frame);
        }
        for (std::size_t n = 0; n < entries.size(); ++n) {
            auto rec = std::make_unique<CMemRecord>();
            rec->m_frame = entries[n].frame;
            rec->m_block = entries[n].block;
            rec->Decode(static_cast<int>(n));
            TrimTrailingSpace(rec->m_strProductCode);
            if (rec->m_strProductCode.empty() || rec->m_frame[kStateOffset] != kStateInUse) {
                continue;
            }
            const int further =
                savechain::FurtherEntries(rec->m_frame, std::span(frames).subspan(n + 1));
            for (int j = 1; j <= further; ++j) {
                const std::size_t m = n + static_cast<std::size_t>(j);
                rec->AddBlock(entries[m].frame, entries[m].block, static_cast<int>(m));
            }
            rec->m_sizeNote = savechain::NoteFor(rec->m_frame, rec->BlockCount());
            n += static_cast<std::size_t>(further);
            m_records.push_back(std::move(rec));
        }
    } else {
        // A position holds a save when its product code is not empty and no save that runs
        // over several blocks has claimed it; the container header and the rest of block 0 are
        // not looked at.
        const std::uint64_t header = info.headerSize;
        std::array<Frame, kSlotCount> frames{};
        std::array<Block, kSlotCount> blocks{};
        for (int p = 0; p < kSlotCount; ++p) {
            const auto i = static_cast<std::size_t>(p);
            ReadAt(file, header + DirFrameOffset(p), frames[i]);
            ReadAt(file, header + BlockOffset(p), blocks[i]);
        }
        const savechain::Directory dir = savechain::TraceDirectory(frames);
        for (int p = 0; p < kSlotCount; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (dir.claimed[i]) {
                continue; // a further block of a save, whatever name its frame still carries
            }
            auto rec = std::make_unique<CMemRecord>();
            rec->m_frame = frames[i];
            rec->m_block = blocks[i];
            if (rec->Decode(p) != 1) {
                if (savechain::ContinuesSave(frames[i], kLifeDeleted)) {
                    m_orphans.push_back({frames[i], blocks[i], p});
                }
                continue;
            }
            for (const int q : dir.further[i]) {
                const auto j = static_cast<std::size_t>(q);
                rec->AddBlock(frames[j], blocks[j], q);
            }
            if (savechain::StartsSave(rec->m_frame)) {
                rec->m_sizeNote = savechain::NoteFor(rec->m_frame, rec->BlockCount());
            }
            m_records.push_back(std::move(rec));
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
