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
// the 15 positions, telling which of them hold saves.
constexpr char kGmeSignature[] = "123-456-STD";
constexpr std::size_t kGmeStatesOffset = 22;
constexpr std::size_t kGmeFlagsOffset = kGmeStatesOffset + static_cast<std::size_t>(kSlotCount) + 1;
static_assert(kGmeFlagsOffset == 38);
static_assert(kGmeFlagsOffset + static_cast<std::size_t>(kSlotCount) < kGmeHeaderSize);

std::vector<std::uint8_t> MakeGmeHeader(int nSaves) {
    std::vector<std::uint8_t> h(kGmeHeaderSize, 0);
    std::copy_n(kGmeSignature, sizeof kGmeSignature - 1, h.begin());
    h[18] = 0x01;
    h[20] = 0x01;
    h[21] = 0x4D;
    for (int p = 0; p < kSlotCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        h[kGmeStatesOffset + i] = p < nSaves ? kStateInUse : kStateFree;
        h[kGmeFlagsOffset + i] = p < nSaves ? 0xFF : 0x00;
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

std::string WithExtension(std::string path, const char* ext) {
    if (PathHasNoDot(path)) {
        path += ".";
        path += ext;
    }
    return path;
}

} // namespace

void CMemCard::SaveFile(std::string strPath, CardFormat nFormat) {
    // Refused before anything is touched: the positions of an image have no room for more.
    if (IsCardFormat(nFormat) && nFormat != kFormatMLB) {
        const int nLive = CountLiveRecords();
        if (nLive > kSlotCount) {
            throw CCardCapacityError("This card holds " + std::to_string(nLive) +
                                     " saves; a card image has room for " +
                                     std::to_string(kSlotCount) + ".");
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

bool CMemCard::MustWriteEverySave(const std::string& strPath, CardFormat nFormat) const {
    // Another file, or this file in another container: in either the positions that the records
    // came from are not where they now go, so an update of only the moved saves would leave
    // the rest of the file in the wrong layout.
    return strPath != m_strFileName || nFormat != m_nFormat;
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
    // The GME header lists which positions hold saves, so it is built first, from the number
    // of saves about to be placed, and written on every save.
    const std::vector<std::uint8_t> gmeHeader = MakeGmeHeader(CountLiveRecords());

    CSafeFile out(WithExtension(strPath, GetCardFormatInfo(nFormat).writerExtension));
    CFile& file = out.File();
    if (nFormat == kFormatGME) {
        WriteAt(file, 0, gmeHeader);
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

    const bool bForce = MustWriteEverySave(strPath, nFormat);
    int p = 0;
    for (auto& rec : m_records) {
        if (bForce) {
            rec->m_bChanged = 1;
        }
        if (rec->m_bDeleted == 1) {
            continue;
        }
        if (rec->m_bChanged == 1 || rec->m_nSlot != p) {
            WriteAt(file, header + DirFrameOffset(p), rec->m_frame);
            WriteAt(file, header + BlockOffset(p), rec->m_block);
        }
        ++p;
    }
    for (int q = p; q < kSlotCount; ++q) {
        WriteAt(file, header + DirFrameOffset(q), kFreeFrame);
        WriteAt(file, header + BlockOffset(q), kZeroBlock);
    }
    out.Commit();
}

void CMemCard::WriteMLB(std::string strPath) {
    CSafeFile out(WithExtension(strPath, GetCardFormatInfo(kFormatMLB).writerExtension));
    CFile& file = out.File();
    if (!out.TargetExisted()) {
        // A new Memory Library file has no header; it holds only the entries written below.
        for (auto& rec : m_records) {
            rec->m_bChanged = 1;
        }
    }

    const bool bForce = MustWriteEverySave(strPath, kFormatMLB);
    std::uint64_t n = 0;
    for (auto& rec : m_records) {
        if (bForce) {
            rec->m_bChanged = 1;
        }
        if (rec->m_bDeleted == 1) {
            continue;
        }
        if (rec->m_bChanged == 1 || static_cast<std::uint64_t>(rec->m_nSlot) != n) {
            WriteAt(file, kMlbEntrySize * n + kMlbFrameOffset, rec->m_frame);
            WriteAt(file, kMlbEntrySize * n + kMlbBlockOffset, rec->m_block);
        }
        ++n;
    }
    // Whatever lies beyond the last save goes: entries freed by deletions, and those the loader
    // skipped.
    file.SetLength(kMlbEntrySize * n);
    out.Commit();
}
