#include "cardfile/CMemCard.h"

#include "card/SaveChain.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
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

// 110784 as "110,784": numbers of bytes read more easily so.
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

std::uint64_t LibraryEntries(std::uint64_t length) {
    return (length + kMlbEntrySize - 1) / kMlbEntrySize;
}

// Every entry that starts inside the file is read, a short last one included; the entry number
// counts skipped entries too, so it stays the place in the file. A kept entry (a save in use with
// a product code) takes the entries behind it that the save-chain rule gives it; anything else is
// judged as an entry of its own.
void ReadLibrary(CFile& file, std::uint64_t length,
                 std::vector<std::unique_ptr<CMemRecord>>& records) {
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(LibraryEntries(length)));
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
        records.push_back(std::move(rec));
    }
}

// A position holds a save when its product code is not empty and no save that runs over several
// blocks has claimed it; the container header and the rest of block 0 are not looked at. The
// further blocks of console-deleted saves that no save claims (their links cleared) are kept
// apart in orphans, so that such a save can be restored with them.
void ReadImage(CFile& file, std::uint64_t header, std::vector<std::unique_ptr<CMemRecord>>& records,
               std::vector<CSaveBlock>& orphans) {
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
                orphans.push_back({frames[i], blocks[i], p});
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
        records.push_back(std::move(rec));
    }
}

} // namespace

void CMemCard::LoadFile(FormatFrom from) {
    m_namedFormat.reset();
    m_nMissingBytes = 0;
    try {
        CFile file(m_strFileName, CFile::Mode::Read);
        // Taken before the saves are read: should another program write the file meanwhile, what
        // is remembered is older than what was read, and a later save asks rather than write over
        // the other program's bytes unasked.
        const FileState state = file.GetState();
        const std::uint64_t length = state.size;

        if (from == FormatFrom::Name) {
            std::array<std::uint8_t, kSignatureBytes> head{};
            ReadAt(file, 0, head);
            const auto shown =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, head.size()));
            const CardFormat found =
                FormatOfContent(m_nFormat, length, std::span(head).first(shown));
            if (found != m_nFormat) {
                m_namedFormat = m_nFormat;
                m_nFormat = found;
            }
        }

        const CardFormatInfo& info = GetCardFormatInfo(m_nFormat);
        std::uint64_t whole = 0;
        if (!info.isImage) {
            const std::uint64_t entries = LibraryEntries(length);
            if (entries > kMaxLibraryEntries) {
                throw CFileException(m_strFileName, "read",
                                     "it has " + Grouped(entries) +
                                         " entries; a Memory Library file may have at most " +
                                         Grouped(kMaxLibraryEntries));
            }
            ReadLibrary(file, length, m_records);
            whole = entries * kMlbEntrySize;
        } else {
            ReadImage(file, info.headerSize, m_records, m_orphans);
            whole = info.headerSize + kImageSize;
        }
        file.Close();
        m_nMissingBytes = length < whole ? whole - length : 0;
        m_diskState = state;
    } catch (const std::bad_alloc&) {
        // As any other reason a file cannot be read: the command ends, naming the file.
        throw CFileException(m_strFileName, "read", "not enough memory");
    }

    if (m_records.empty()) {
        m_nCount = 0;
    } else {
        m_pCurRecord = m_records.front().get();
        m_nCount = static_cast<int>(m_records.size());
    }
}

std::string CMemCard::LoadNote() const {
    if (m_namedFormat) {
        const std::string is = GetCardFormatInfo(m_nFormat).name;
        return m_strFileName + " holds a " + is + ", not the " +
               GetCardFormatInfo(*m_namedFormat).name +
               " its name says; it is read and written as a " + is + ".";
    }
    if (m_nMissingBytes > 0) {
        return m_strFileName + " is " + Grouped(m_nMissingBytes) +
               (m_nMissingBytes == 1 ? " byte" : " bytes") + " shorter than a complete " +
               GetCardFormatInfo(m_nFormat).name + "; the missing part reads as zeros.";
    }
    return {};
}
