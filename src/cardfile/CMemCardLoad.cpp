#include "cardfile/CMemCard.h"

#include "platform/CFile.h"

#include <algorithm>
#include <cstdint>
#include <span>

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

} // namespace

void CMemCard::LoadFile() {
    using namespace cardlayout;
    CFile file(m_strFileName, CFile::Mode::Read);

    if (m_nFormat == kFormatMLB) {
        // Every entry that starts inside the file is read, a short last one included; the
        // entry number counts skipped entries too, so it stays the place in the file.
        const std::uint64_t length = file.GetLength();
        int nEntry = 0;
        for (std::uint64_t o = 0; o < length; o += kMlbEntrySize, ++nEntry) {
            auto rec = std::make_unique<CMemRecord>();
            ReadAt(file, o + kMlbFrameOffset, rec->m_frame);
            ReadAt(file, o + kMlbBlockOffset, rec->m_block);
            rec->Decode(nEntry);
            TrimTrailingSpace(rec->m_strProductCode);
            if (!rec->m_strProductCode.empty() && rec->m_frame[kStateOffset] == kStateInUse) {
                m_records.push_back(std::move(rec));
            }
        }
    } else {
        // A position holds a save exactly when its product code is not empty; the state byte,
        // the container header and the rest of block 0 are not looked at.
        const std::uint64_t header = ImageHeaderSize(m_nFormat);
        for (int p = 0; p < kSlotCount; ++p) {
            auto rec = std::make_unique<CMemRecord>();
            ReadAt(file, header + DirFrameOffset(p), rec->m_frame);
            ReadAt(file, header + BlockOffset(p), rec->m_block);
            if (rec->Decode(p) == 1) {
                m_records.push_back(std::move(rec));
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
