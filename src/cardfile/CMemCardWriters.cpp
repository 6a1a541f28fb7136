#include "cardfile/CMemCard.h"

#include "card/ByteAccess.h"
#include "platform/CSafeFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace cardlayout;

constexpr Block kZeroBlock{};

// GME header: a signature, a few fixed bytes, then one state byte and one flag byte for each of
// the 15 positions, telling which of them are in use.
constexpr char kGmeSignature[] = "123-456-STD";
constexpr std::size_t kGmeStatesOffset = 22;
constexpr std::size_t kGmeFlagsOffset = kGmeStatesOffset + static_cast<std::size_t>(kSlotCount) + 1;
static_assert(kGmeFlagsOffset == 38);
static_assert(kGmeFlagsOffset + static_cast<std::size_t>(kSlotCount) < kGmeHeaderSize);

std::vector<std::uint8_t> MakeGmeHeader(int nInUse) {
    std::vector<std::uint8_t> h(kGmeHeaderSize, 0);
    std::copy_n(kGmeSignature, sizeof kGmeSignature - 1, h.begin());
    h[18] = 0x01;
    h[20] = 0x01;
    h[21] = 0x4D;
    for (int p = 0; p < kSlotCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        h[kGmeStatesOffset + i] = p < nInUse ? kStateInUse : kStateFree;
        h[kGmeFlagsOffset + i] = p < nInUse ? 0xFF : 0x00;
    }
    return h;
}

std::array<std::uint8_t, kMemHeaderSize> MakeMemHeader() {
    std::array<std::uint8_t, kMemHeaderSize> h{};
    const std::span<std::uint8_t> bytes(h);
    std::copy_n("VgsM", 4, h.begin());
    WriteU32le(bytes, 4, 1);
    WriteU32le(bytes, 8, 1);
    WriteU32le(bytes, 12, 1);
    WriteU32le(bytes, 16, 512);
    return h;
}

void WriteAt(CFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    file.Seek(offset);
    file.Write(bytes);
}

// The frame of a block of a save, pointing at the next block. The check byte takes the same
// change as the link bytes, so a frame with a correct check byte keeps a correct one, and one
// that was wrong stays exactly as wrong.
Frame Relinked(const Frame& frame, std::uint16_t next) {
    Frame f = frame;
    const std::uint16_t old = ReadU16le(f, kNextBlockOffset);
    WriteU16le(f, kNextBlockOffset, next);
    const auto diff = static_cast<std::uint16_t>(old ^ next);
    f[kChecksumOffset] =
        static_cast<std::uint8_t>(f[kChecksumOffset] ^ (diff & 0xFFu) ^ ((diff >> 8) & 0xFFu));
    return f;
}

// Whether the blocks of a save are already where they go: the first at place p, the others
// right after it, in order.
bool SitsAt(const CMemRecord& rec, int p) {
    if (rec.m_nSlot != p) {
        return false;
    }
    for (std::size_t i = 0; i < rec.m_more.size(); ++i) {
        if (rec.m_more[i].nSlot != p + 1 + static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

// Writes a save into positions p.. of an image. A save of one block goes exactly as held; the
// frames of a longer one are linked to the positions that its blocks now take.
void WriteImageSave(CFile& file, std::uint64_t header, const CMemRecord& rec, int p) {
    if (rec.m_more.empty()) {
        WriteAt(file, header + DirFrameOffset(p), rec.m_frame);
        WriteAt(file, header + BlockOffset(p), rec.m_block);
        return;
    }
    const int k = rec.BlockCount();
    for (int i = 0; i < k; ++i) {
        const Frame& frame =
            i == 0 ? rec.m_frame : rec.m_more[static_cast<std::size_t>(i - 1)].frame;
        const Block& block =
            i == 0 ? rec.m_block : rec.m_more[static_cast<std::size_t>(i - 1)].block;
        const auto next = i + 1 < k ? static_cast<std::uint16_t>(p + i + 1) : kNoNextBlock;
        WriteAt(file, header + DirFrameOffset(p + i), Relinked(frame, next));
        WriteAt(file, header + BlockOffset(p + i), block);
    }
}

// Writes a save into entries n.. of a Memory Library file, every frame as held.
void WriteMlbSave(CFile& file, const CMemRecord& rec, std::uint64_t n) {
    WriteAt(file, kMlbEntrySize * n + kMlbFrameOffset, rec.m_frame);
    WriteAt(file, kMlbEntrySize * n + kMlbBlockOffset, rec.m_block);
    for (const CSaveBlock& more : rec.m_more) {
        ++n;
        WriteAt(file, kMlbEntrySize * n + kMlbFrameOffset, more.frame);
        WriteAt(file, kMlbEntrySize * n + kMlbBlockOffset, more.block);
    }
}

} // namespace

void CMemCard::SaveFile(std::string strPath, CardFormat nFormat) {
    // Refused before anything is touched: the positions of an image have no room for more.
    if (IsCardFormat(nFormat) && nFormat != kFormatMLB) {
        const int nBlocks = CountLiveBlocks();
        if (nBlocks > kSlotCount) {
            throw CCardCapacityError("The saves on this card need " + std::to_string(nBlocks) +
                                     " blocks; a card image has " + std::to_string(kSlotCount) +
                                     ".");
        }
    }
    switch (nFormat) {
    case kFormatMCD:
        WriteMCD(std::move(strPath));
        break;
    case kFormatMEM:
        WriteMEM(std::move(strPath));
        break;
    case kFormatMLB:
        WriteMLB(std::move(strPath));
        break;
    case kFormatMC:
        WriteMC(std::move(strPath));
        break;
    case kFormatGME:
        WriteGME(std::move(strPath));
        break;
    case kFormatDDF:
        WriteDDF(std::move(strPath));
        break;
    default:
        break;
    }
}

bool CMemCard::MustWriteEverySave(const std::string& strTarget, CardFormat nFormat) const {
    // Another file, or this file in another container: in either the positions that the records
    // came from are not where they now go, so an update of only the moved saves would leave
    // the rest of the file in the wrong layout. The file is the one actually written: a card
    // read from "card" and saved as "card" goes to "card.MCD", which is another file.
    return strTarget != m_strFileName || nFormat != m_nFormat;
}

void CMemCard::WriteMCD(std::string strPath) {
    WriteImage(strPath, kFormatMCD);
}

void CMemCard::WriteMEM(std::string strPath) {
    WriteImage(strPath, kFormatMEM);
}

void CMemCard::WriteMC(std::string strPath) {
    WriteImage(strPath, kFormatMC);
}

void CMemCard::WriteGME(std::string strPath) {
    WriteImage(strPath, kFormatGME);
}

void CMemCard::WriteDDF(std::string strPath) {
    WriteImage(strPath, kFormatDDF);
}

void CMemCard::WriteImage(const std::string& strPath, CardFormat nFormat) {
    const std::uint64_t header = ImageHeaderSize(nFormat);
    const std::string strTarget = WriterTargetPath(strPath, nFormat);
    CSafeFile out(strTarget);
    CFile& file = out.File();
    if (nFormat == kFormatGME) {
        // The GME header lists which positions are in use: those the blocks placed below take.
        // It is written on every save.
        WriteAt(file, 0, MakeGmeHeader(CountLiveBlocks()));
    }
    if (!out.TargetExisted()) {
        WriteAt(file, header, kZeroBlock);
        if (nFormat == kFormatMEM) {
            WriteAt(file, 0, MakeMemHeader());
        }
        // (A new GME file got its header above.)
        WriteAt(file, header, kHeaderFrame);
        for (auto& rec : m_records) {
            rec->m_bChanged = 1;
        }
    }

    const bool bForce = MustWriteEverySave(strTarget, nFormat);
    int p = 0;
    for (auto& rec : m_records) {
        if (bForce) {
            rec->m_bChanged = 1;
        }
        if (rec->m_bDeleted == 1) {
            continue;
        }
        // A save takes as many positions as it has blocks; one whose blocks all sit where they
        // go, and that did not change, is left alone.
        if (rec->m_bChanged == 1 || !SitsAt(*rec, p)) {
            WriteImageSave(file, header, *rec, p);
        }
        p += rec->BlockCount();
    }
    for (int q = p; q < kSlotCount; ++q) {
        WriteAt(file, header + DirFrameOffset(q), kFreeFrame);
        WriteAt(file, header + BlockOffset(q), kZeroBlock);
    }
    out.Commit();
}

void CMemCard::WriteMLB(std::string strPath) {
    const std::string strTarget = WriterTargetPath(strPath, kFormatMLB);
    CSafeFile out(strTarget);
    CFile& file = out.File();
    if (!out.TargetExisted()) {
        // A new Memory Library file has no header; it holds only the entries written below.
        for (auto& rec : m_records) {
            rec->m_bChanged = 1;
        }
    }

    const bool bForce = MustWriteEverySave(strTarget, kFormatMLB);
    std::uint64_t n = 0;
    for (auto& rec : m_records) {
        if (bForce) {
            rec->m_bChanged = 1;
        }
        if (rec->m_bDeleted == 1) {
            continue;
        }
        if (rec->m_bChanged == 1 || !SitsAt(*rec, static_cast<int>(n))) {
            WriteMlbSave(file, *rec, n);
        }
        n += static_cast<std::uint64_t>(rec->BlockCount());
    }
    // Whatever lies beyond the last save goes: entries freed by deletions, and those the loader
    // skipped.
    file.SetLength(kMlbEntrySize * n);
    out.Commit();
}
