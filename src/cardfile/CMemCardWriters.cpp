#include "cardfile/CMemCard.h"

#include "card/ByteAccess.h"
#include "platform/CFileException.h"
#include "platform/CSafeFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace {

using namespace cardlayout;

constexpr Block kZeroBlock{};

void WriteAt(CFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    file.Seek(offset);
    file.Write(bytes);
}

// Writes a save into positions p.. of an image, each frame linked to the position that the
// next block now takes.
void WriteImageSave(CFile& file, std::uint64_t header, const CMemRecord& rec, int p) {
    for (int i = 0; i < rec.BlockCount(); ++i) {
        WriteAt(file, header + DirFrameOffset(p + i), rec.PlacedFrame(i, p));
        WriteAt(file, header + BlockOffset(p + i), rec.BlockData(i));
    }
}

// Writes a save into entries n.. of a Memory Library file, every frame as held: the entries
// of a save follow each other, so their links say nothing there.
void WriteMlbSave(CFile& file, const CMemRecord& rec, std::uint64_t n) {
    for (int i = 0; i < rec.BlockCount(); ++i, ++n) {
        WriteAt(file, kMlbEntrySize * n + kMlbFrameOffset, rec.BlockFrame(i));
        WriteAt(file, kMlbEntrySize * n + kMlbBlockOffset, rec.BlockData(i));
    }
}

// The directory frames of the image in file behind header bytes.
std::array<Frame, kSlotCount> ReadDirectory(CFile& file, std::uint64_t header) {
    std::array<Frame, kSlotCount> frames{};
    for (int q = 0; q < kSlotCount; ++q) {
        file.Seek(header + DirFrameOffset(q));
        file.Read(frames[static_cast<std::size_t>(q)]);
    }
    return frames;
}

// Whether the Memory Library entries n.. already hold the save as written.
bool SitsAtEntry(const CMemRecord& rec, int n) {
    for (int i = 0; i < rec.BlockCount(); ++i) {
        if (rec.BlockSlot(i) != n + i) {
            return false;
        }
    }
    return true;
}

} // namespace

void CMemCard::SaveFile(std::string strPath, CardFormat nFormat) {
    // Refused before anything is touched: the positions of an image have no room for more, and
    // a Memory Library file of more entries would be refused when read back.
    const CardFormatInfo& info = GetCardFormatInfo(nFormat);
    const int nBlocks = CountLiveBlocks();
    if (info.isImage && nBlocks > kSlotCount) {
        throw CCardCapacityError("The saves on this card need " + std::to_string(nBlocks) +
                                 " blocks; a card image has " + std::to_string(kSlotCount) + ".");
    }
    if (!info.isImage && static_cast<std::uint64_t>(nBlocks) > kMaxLibraryEntries) {
        throw CCardCapacityError("The saves on this card need " + std::to_string(nBlocks) +
                                 " blocks; a Memory Library file has at most " +
                                 std::to_string(kMaxLibraryEntries) + ".");
    }
    const std::string strTarget = WriterTargetPath(strPath, nFormat);
    if (NamesVmpCard(strTarget) || (m_bVmp && IsOwnFile(strTarget))) {
        throw CCardCapacityError(VmpWriteRefusal(strTarget));
    }
    // Asked before the write, which may give the file another inode.
    const bool bOwnFile = IsOwnFile(strTarget);
    m_writtenState.reset();
    // Only a write into the card's own file, in its own format, has its state remembered.
    m_bWantWrittenState = bOwnFile && nFormat == m_nFormat;
    try {
        // The image containers differ only in what their row says (header, extension).
        if (info.isImage) {
            WriteImage(strPath, nFormat);
        } else {
            WriteLibrary(strPath, nFormat);
        }
    } catch (const std::bad_alloc&) {
        // The safe file has left the target as it was.
        throw CFileException(strTarget, "write", "not enough memory");
    }
    // What the card's own file holds now is this card: it has not changed under us. Should the
    // system not have told how the file was left, the old state stays, and the next save into
    // it asks first, which is the safe side.
    if (bOwnFile && nFormat == m_nFormat && m_writtenState) {
        m_diskState = m_writtenState;
        m_pReadBytes.reset();
    }
}

void CMemCard::NotePlaces(bool bLibrary, const std::vector<std::vector<std::size_t>>* carried) {
    // Only after a write into the card's own file in its own container: the places a record
    // knows are places in that file.
    std::vector<CSaveBlock> kept;
    int p = 0;
    for (std::size_t r = 0; r < m_records.size(); ++r) {
        CMemRecord& rec = *m_records[r];
        if (rec.m_bDeleted == 1 || (bLibrary && !rec.KeptByLibrary())) {
            continue;
        }
        rec.PlacedAt(p, bLibrary);
        p += rec.BlockCount();
        if (carried != nullptr) {
            for (const std::size_t o : (*carried)[r]) {
                kept.push_back(m_orphans[o]);
                kept.back().nSlot = p++;
            }
        }
    }
    m_orphans = std::move(kept);
}

std::vector<std::vector<std::size_t>> CMemCard::CarriedOrphans() const {
    std::vector<std::vector<std::size_t>> carried(m_records.size());
    std::size_t room = static_cast<std::size_t>(std::max(0, kSlotCount - CountLiveBlocks()));
    for (std::size_t r = 0; r < m_records.size() && !m_orphans.empty(); ++r) {
        if (m_records[r]->m_bDeleted == 1) {
            continue;
        }
        std::vector<std::size_t> tail;
        // Undelete's own judgement, which finds every block it would take back both when it
        // would restore the save and when the card lacks room for them now.
        const auto outcome = JudgeUndelete(r, tail).outcome;
        if ((outcome == UndeleteResult::Outcome::Restored ||
             outcome == UndeleteResult::Outcome::NoRoom) &&
            tail.size() <= room) {
            room -= tail.size();
            carried[r] = std::move(tail);
        }
    }
    return carried;
}

bool CMemCard::MustWriteEverySave(const std::string& strTarget, CardFormat nFormat) const {
    // Another file, or this file in another container: in either the positions that the records
    // came from are not where they now go, so an update of only the moved saves would leave
    // the rest of the file in the wrong layout. The file is the one actually written: a card
    // read from "card" and saved as "card" goes to "card.MCD", which is another file.
    return strTarget != m_strFileName || nFormat != m_nFormat;
}

bool CMemCard::MustStartAfresh(const std::string& strTarget, CardFormat nFormat) const {
    // The card's own file in another container: its bytes sit at the old container's offsets
    // under the old container's header, so nothing of it can be kept.
    // That file under another name (a link) is the same file.
    // Any other file that plainly holds another container (its exact size and signature): the
    // same, or it would end up half one container and half the other.
    return m_bCreating || (nFormat != m_nFormat && IsOwnFile(strTarget)) ||
           HoldsAnotherContainer(strTarget, nFormat);
}

bool CMemCard::HoldsAnotherContainer(const std::string& strTarget, CardFormat nFormat) {
    if (!CFile::Exists(strTarget)) {
        return false;
    }
    CFile file(strTarget, CFile::Mode::Read);
    const std::uint64_t length = file.GetLength();
    std::array<std::uint8_t, kSignatureBytes> head{};
    const std::size_t got = file.Read(head);
    return FormatOfContent(nFormat, length, std::span(head).first(got)) != nFormat;
}

CSafeFile::Start CMemCard::WriterStart(const std::string& strTarget, CardFormat nFormat) const {
    if (m_bNewFileOnly) {
        return CSafeFile::Start::NewFileOnly;
    }
    return MustStartAfresh(strTarget, nFormat) ? CSafeFile::Start::Empty
                                               : CSafeFile::Start::CopyOfFile;
}

void CMemCard::CreateFile(std::string strPath, CardFormat nFormat) {
    m_bCreating = true;
    try {
        SaveFile(std::move(strPath), nFormat);
    } catch (...) {
        m_bCreating = false;
        throw;
    }
    m_bCreating = false;
}

void CMemCard::CreateNewFile(std::string strPath, CardFormat nFormat) {
    m_bCreating = true;
    m_bNewFileOnly = true;
    try {
        SaveFile(std::move(strPath), nFormat);
    } catch (...) {
        m_bCreating = false;
        m_bNewFileOnly = false;
        throw;
    }
    m_bCreating = false;
    m_bNewFileOnly = false;
}

void CMemCard::WriteImage(const std::string& strPath, CardFormat nFormat) {
    const CardFormatInfo& info = GetCardFormatInfo(nFormat);
    const std::uint64_t header = info.headerSize;
    const std::string strTarget = WriterTargetPath(strPath, nFormat);
    CSafeFile out(strTarget, WriterStart(strTarget, nFormat));
    if (!m_bWantWrittenState) {
        out.SkipCommittedState();
    }
    CFile& file = out.File();
    const std::vector<std::vector<std::size_t>> carried = CarriedOrphans();
    // Every position written, the carried orphans' too: the saves behind them sit further on.
    int nUsed = CountLiveBlocks();
    for (const auto& tail : carried) {
        nUsed += static_cast<int>(tail.size());
    }
    std::vector<std::uint8_t> headerBytes(info.headerSize);
    if (info.makeHeader != nullptr) {
        info.makeHeader(headerBytes, nUsed);
    }

    const bool bFresh = !out.TargetExisted() || MustStartAfresh(strTarget, nFormat);
    if (bFresh) {
        // A complete new file: header, header frame, and behind the directory the rest of
        // block 0 as the card holds it.
        WriteAt(file, 0, headerBytes);
        WriteAt(file, header, kZeroBlock);
        WriteAt(file, header, kHeaderFrame);
        WriteAt(file, header + kDirectoryTailOffset, m_directoryTail);
        for (auto& rec : m_records) {
            rec->m_bChanged = 1;
        }
    }
    std::array<Frame, kSlotCount> before{};
    if (info.rewritesHeader && !bFresh) {
        // An update in place keeps the header as the file has it (what other software put
        // there, the comments of saves that stay) unless it is no DexDrive header at all.
        std::vector<std::uint8_t> held(headerBytes.size());
        file.Seek(0);
        const std::size_t got = file.Read(held);
        if (got == held.size() && dexdrive::HoldsSignature(held)) {
            headerBytes = std::move(held);
        }
        before = ReadDirectory(file, header);
    }

    const bool bForce = MustWriteEverySave(strTarget, nFormat);
    int p = 0;
    for (std::size_t r = 0; r < m_records.size(); ++r) {
        CMemRecord& rec = *m_records[r];
        if (bForce) {
            rec.m_bChanged = 1;
        }
        if (rec.m_bDeleted == 1) {
            continue;
        }
        // A save takes as many positions as it has blocks; one that did not change and sits
        // exactly as it would be written is left alone.
        if (rec.m_bChanged == 1 || !rec.SitsAt(p)) {
            WriteImageSave(file, header, rec, p);
            if (info.rewritesHeader) {
                // A save's comment goes where the save goes; its further positions have none.
                for (int i = 0; i < rec.BlockCount(); ++i) {
                    dexdrive::PutComment(headerBytes, p + i, i == 0 ? rec.m_strComment : "");
                }
            }
        }
        p += rec.BlockCount();
        // The rest of a deleted save whose links the console cleared, where Undelete looks for
        // it: its frames as read, links and states and all.
        for (const std::size_t o : carried[r]) {
            const CSaveBlock& b = m_orphans[o];
            if (bFresh || bForce || b.nSlot != p) {
                WriteAt(file, header + DirFrameOffset(p), b.frame);
                WriteAt(file, header + BlockOffset(p), b.block);
                if (info.rewritesHeader) {
                    dexdrive::PutComment(headerBytes, p, "");
                }
            }
            ++p;
        }
    }
    for (int q = p; q < kSlotCount; ++q) {
        WriteAt(file, header + DirFrameOffset(q), kFreeFrame);
        WriteAt(file, header + BlockOffset(q), kZeroBlock);
    }
    if (info.rewritesHeader) {
        // Read back rather than worked out, so that the header says what the directory holds
        // whoever wrote each frame.
        const std::array<Frame, kSlotCount> after = ReadDirectory(file, header);
        for (int q = 0; q < kSlotCount; ++q) {
            const auto i = static_cast<std::size_t>(q);
            const std::uint8_t state = after[i][kStateOffset];
            headerBytes[dexdrive::kStatesOffset + i] = state;
            if (state != kStateFree) {
                headerBytes[dexdrive::kFlagsOffset + i] = after[i][kNextBlockOffset];
            } else if (before[i][kStateOffset] != kStateFree) {
                // Freed by this write: what the header said of it goes with the save.
                headerBytes[dexdrive::kFlagsOffset + i] = 0x00;
                dexdrive::PutComment(headerBytes, q, "");
            }
        }
        WriteAt(file, 0, headerBytes);
    }
    out.Commit();
    m_writtenState = out.CommittedState();
    if (!bForce) {
        NotePlaces(false, &carried);
    }
}

void CMemCard::WriteLibrary(const std::string& strPath, CardFormat nFormat) {
    const std::string strTarget = WriterTargetPath(strPath, nFormat);
    CSafeFile out(strTarget, WriterStart(strTarget, nFormat));
    if (!m_bWantWrittenState) {
        out.SkipCommittedState();
    }
    CFile& file = out.File();
    if (!out.TargetExisted() || MustStartAfresh(strTarget, nFormat)) {
        // A new Memory Library file has no header; it holds only the entries written below.
        for (auto& rec : m_records) {
            rec->m_bChanged = 1;
        }
    }

    const bool bForce = MustWriteEverySave(strTarget, nFormat);
    std::uint64_t n = 0;
    for (auto& rec : m_records) {
        if (bForce) {
            rec->m_bChanged = 1;
        }
        // A save the reader would not keep (one the console deleted, a stray named block, a
        // name of spaces) would sit in the file where no reader of it looks. The window and the
        // tool say so first.
        if (rec->m_bDeleted == 1 || !rec->KeptByLibrary()) {
            continue;
        }
        if (rec->m_bChanged == 1 || !SitsAtEntry(*rec, static_cast<int>(n))) {
            WriteMlbSave(file, *rec, n);
        }
        n += static_cast<std::uint64_t>(rec->BlockCount());
    }
    // Whatever lies beyond the last save goes: entries freed by deletions, and those the loader
    // skipped.
    file.SetLength(kMlbEntrySize * n);
    out.Commit();
    m_writtenState = out.CommittedState();
    if (!bForce) {
        NotePlaces(true, nullptr);
    }
}
