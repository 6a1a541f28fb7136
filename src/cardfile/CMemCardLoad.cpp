#include "cardfile/CMemCard.h"

#include "card/SaveChain.h"
#include "cardfile/CardCheck.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/ContentHash.h"
#include "platform/SaveJournal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

using namespace cardlayout;

// A card image as read: the container header, then its blocks in buffers of four, all filled by
// one read. Four blocks a buffer take few allocations, none of them large, so that loading a card
// needs no large piece of memory. Past the end of a short file everything reads as zero, so that
// it cannot leave whatever a buffer held before in a save.
class CardImageBytes {
public:
    CardImageBytes(CFile& file, std::size_t headerSize) : m_header(headerSize) {
        std::array<std::span<std::uint8_t>, 1 + kBlocksPerCard> parts{};
        parts[0] = m_header;
        for (std::size_t b = 0; b < kBlocksPerCard; ++b) {
            auto& buffer = m_buffers[b / kBlocksPerBuffer];
            if (!buffer) {
                // Not value-initialised: the read overwrites it, and only what it leaves is zeroed.
                buffer = std::make_unique_for_overwrite<Block[]>(kBlocksPerBuffer);
            }
            m_blocks[b] = &buffer[b % kBlocksPerBuffer];
            parts[b + 1] = *m_blocks[b];
        }
        file.Seek(0);
        m_nRead = file.Read(std::span<const std::span<std::uint8_t>>(parts));
        std::size_t got = m_nRead;
        for (const auto part : parts) {
            const std::size_t kept = std::min(got, part.size());
            std::fill(part.begin() + static_cast<std::ptrdiff_t>(kept), part.end(),
                      std::uint8_t{0});
            got -= kept;
        }
    }

    // The first bytes of the file (zero past its end), as content detection looks at them.
    std::array<std::uint8_t, kSignatureBytes> Head() const {
        std::array<std::uint8_t, kSignatureBytes> head{};
        const std::size_t fromHeader = std::min(m_header.size(), head.size());
        std::copy_n(m_header.begin(), fromHeader, head.begin());
        std::copy_n(m_blocks[0]->begin(), head.size() - fromHeader, head.begin() + fromHeader);
        return head;
    }

    // The first frame of the image, where a card has its header frame.
    std::span<const std::uint8_t> HeaderFrame() const {
        return std::span(*m_blocks[0]).first(kFrameSize);
    }

    std::span<const std::uint8_t> Header() const { return m_header; }

    const Frame& DirFrame(int p) const { return m_frames[static_cast<std::size_t>(p)]; }
    // Position p's block is block p + 1 of the image, block 0 being the directory.
    const Block& SaveBlock(int p) const { return *m_blocks[static_cast<std::size_t>(p) + 1]; }

    // The directory frames, taken out of block 0 once for the save-chain walk.
    void TakeFrames() {
        for (int p = 0; p < kSlotCount; ++p) {
            std::copy_n(m_blocks[0]->begin() + static_cast<std::ptrdiff_t>(DirFrameOffset(p)),
                        kFrameSize, m_frames[static_cast<std::size_t>(p)].begin());
        }
    }
    const std::array<Frame, kSlotCount>& Frames() const { return m_frames; }

    // Frames 16..63 of block 0, when the file holds all of them.
    std::optional<DirectoryTail> Tail() const {
        if (m_nRead < m_header.size() + kBlockSize) {
            return std::nullopt;
        }
        DirectoryTail tail{};
        std::copy_n(m_blocks[0]->begin() + static_cast<std::ptrdiff_t>(kDirectoryTailOffset),
                    kDirectoryTailSize, tail.begin());
        return tail;
    }

    // Whether the read reached the end of the file: the bytes held are then all the file held.
    bool HoldsAll(std::uint64_t fileLength) const { return fileLength <= m_nRead; }

    // The hash of the bytes read, as CFile::GetState takes it of a file that holds them.
    std::uint64_t Hash() const {
        ContentHash hash;
        std::size_t left = m_nRead;
        const auto add = [&](std::span<const std::uint8_t> part) {
            const std::size_t take = std::min(left, part.size());
            hash.Add(part.first(take));
            left -= take;
        };
        add(m_header);
        for (const auto& block : m_blocks) {
            add(*block);
        }
        return hash.Value();
    }

private:
    static_assert(BlockOffset(0) == kBlockSize && DirFrameOffset(kSlotCount) <= kBlockSize);
    std::vector<std::uint8_t> m_header;
    std::size_t m_nRead = 0;
    static constexpr std::size_t kBlocksPerBuffer = 4;
    static_assert(kBlocksPerCard % kBlocksPerBuffer == 0);
    std::array<std::unique_ptr<Block[]>, kBlocksPerCard / kBlocksPerBuffer> m_buffers;
    std::array<Block*, kBlocksPerCard> m_blocks{};
    std::array<Frame, kSlotCount> m_frames{};
};

namespace {

void TrimTrailingSpace(std::string& text) {
    const auto last = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(last == std::string::npos ? 0 : last + 1);
}

// 110784 as "110,784": numbers of bytes read more easily so.
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

// Every entry that starts inside the file is read, a short last one included; the entry number
// counts skipped entries too, so it stays the place in the file. A kept entry (one that
// savechain::StartsLibrarySave passes) takes the entries behind it that the save-chain rule
// gives it; anything else is judged as an entry of its own.
// Returns the hash of the bytes read.
std::uint64_t ReadLibrary(CFile& file, const std::string& path, std::uint64_t entryCount,
                          std::vector<std::unique_ptr<CMemRecord>>& records,
                          std::optional<std::array<std::uint8_t, kSignatureBytes>> refuseNoCard) {
    const auto count = static_cast<std::size_t>(entryCount);
    // The whole file in one read; a short last entry reads as zero behind the end.
    std::vector<std::uint8_t> content(count * kMlbEntrySize);
    file.Seek(0);
    const std::uint64_t hash = ContentHash::Of(std::span(content).first(file.Read(content)));
    const auto blockOf = [&content](std::size_t n) {
        return content.begin() + static_cast<std::ptrdiff_t>(n * kMlbEntrySize + kMlbBlockOffset);
    };
    std::vector<Frame> frames(count);
    for (std::size_t n = 0; n < count; ++n) {
        std::copy_n(content.begin() +
                        static_cast<std::ptrdiff_t>(n * kMlbEntrySize + kMlbFrameOffset),
                    kFrameSize, frames[n].begin());
    }
    if (refuseNoCard) {
        // Only the frames the file holds whole: a short file's missing part reads as zeros.
        const std::uint64_t length = file.GetLength();
        std::size_t held = 0;
        while (held < count && held * kMlbEntrySize + kFrameSize <= length) {
            ++held;
        }
        RefuseUnlessCard(file, path, length, *refuseNoCard, {}, std::span(frames).first(held));
    }
    for (std::size_t n = 0; n < count; ++n) {
        if (!savechain::StartsLibrarySave(frames[n])) {
            continue;
        }
        auto rec = std::make_unique<CMemRecord>();
        rec->m_frame = frames[n];
        std::copy_n(blockOf(n), kBlockSize, rec->m_block.begin());
        rec->Decode(static_cast<int>(n));
        TrimTrailingSpace(rec->m_strProductCode);
        const int further =
            savechain::FurtherEntries(rec->m_frame, std::span(frames).subspan(n + 1));
        for (int j = 1; j <= further; ++j) {
            const std::size_t m = n + static_cast<std::size_t>(j);
            CSaveBlock& more = rec->m_more.emplace_back();
            more.frame = frames[m];
            std::copy_n(blockOf(m), kBlockSize, more.block.begin());
            more.nSlot = static_cast<std::int32_t>(m);
        }
        rec->m_sizeNote = savechain::NoteFor(rec->m_frame, rec->BlockCount());
        n += static_cast<std::size_t>(further);
        records.push_back(std::move(rec));
    }
    return hash;
}

// A position holds a save when its product code is not empty and no save that runs over several
// blocks has claimed it; the container header and the rest of block 0 are not looked at. The
// further blocks of console-deleted saves that no save claims (their links cleared) are kept
// apart in orphans, so that such a save can be restored with them.
void ReadImage(CardImageBytes& bytes, std::vector<std::unique_ptr<CMemRecord>>& records,
               std::vector<CSaveBlock>& orphans) {
    const savechain::Directory dir = savechain::TraceDirectory(bytes.Frames());
    for (int p = 0; p < kSlotCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (dir.claimed[i]) {
            continue; // a further block of a save, whatever name its frame still carries
        }
        const Frame& frame = bytes.DirFrame(p);
        // An empty product code is a zero first byte: no save, so its block is not taken in.
        if (frame[kProductCodeOffset] == 0) {
            if (savechain::ContinuesSave(frame, kLifeDeleted)) {
                orphans.emplace_back(frame, bytes.SaveBlock(p), p);
            }
            continue;
        }
        auto rec = std::make_unique<CMemRecord>(frame, bytes.SaveBlock(p));
        rec->Decode(p);
        for (const int q : dir.further[i]) {
            rec->m_more.emplace_back(bytes.DirFrame(q), bytes.SaveBlock(q), q);
        }
        if (savechain::StartsSave(rec->m_frame)) {
            rec->m_sizeNote = savechain::NoteFor(rec->m_frame, rec->BlockCount());
        }
        records.push_back(std::move(rec));
    }
}

// How many directory frames of an image behind a header of that size a file of that length
// holds whole.
std::size_t HeldDirFrames(std::uint64_t length, std::size_t headerSize) {
    std::size_t held = 0;
    while (held < static_cast<std::size_t>(kSlotCount) &&
           headerSize + DirFrameOffset(static_cast<int>(held)) + kFrameSize <= length) {
        ++held;
    }
    return held;
}

} // namespace

void CMemCard::Open(const std::string& strPath, std::optional<CardFormat> chosen) {
    m_strFileName = strPath;
    // The name's format is only where the load starts: the content decides, as FormatOfCardFile
    // does, unless the user chose.
    m_nFormat = chosen.value_or(FormatOfName(strPath));
    LoadFile(chosen ? FormatFrom::User : FormatFrom::Name);
}

void CMemCard::LoadFile(FormatFrom from) {
    m_namedFormat.reset();
    m_nMissingBytes = 0;
    m_nExtraBytes = 0;
    m_bVmp = false;
    m_interruptedSaveCopy.reset();
    try {
        CFile file(m_strFileName, CFile::Mode::Read);
        // The length and time are taken before the saves are read and the hash is of the bytes
        // the saves were read from: should another program write the file meanwhile, what is
        // remembered differs from the file, and a later save asks rather than write over the
        // other program's bytes unasked.
        FileState state = file.GetStateUnhashed();
        const std::uint64_t length = state.size;

        // A file named as an image is read as that image at once: most files are what their
        // name says, and then the one read serves content detection and the saves alike.
        std::shared_ptr<CardImageBytes> image;
        if (GetCardFormatInfo(m_nFormat).isImage) {
            image = std::make_shared<CardImageBytes>(file, GetCardFormatInfo(m_nFormat).headerSize);
        }
        std::array<std::uint8_t, kSignatureBytes> head{};
        if (image) {
            head = image->Head();
        } else {
            file.Seek(0);
            file.Read(head);
        }
        const auto shown = static_cast<std::size_t>(std::min<std::uint64_t>(length, head.size()));
        if (from == FormatFrom::Name) {
            if (IsVmpCard(length, std::span(head).first(shown))) {
                m_bVmp = true;
                m_nFormat = kFormatMC;
                image = std::make_shared<CardImageBytes>(file, kVmpHeaderSize);
            }
            const CardFormat found =
                m_bVmp ? m_nFormat
                       : FormatOfContent(m_nFormat, length, std::span(head).first(shown));
            if (found != m_nFormat) {
                m_namedFormat = m_nFormat;
                m_nFormat = found;
            }
        }

        const CardFormatInfo& info = GetCardFormatInfo(m_nFormat);
        const std::size_t headerSize = m_bVmp ? kVmpHeaderSize : info.headerSize;
        std::uint64_t whole = 0;
        // Only a file read by its name and content may be found to be no card at all.
        std::optional<std::array<std::uint8_t, kSignatureBytes>> refuseNoCard;
        if (from == FormatFrom::Name) {
            refuseNoCard = head;
            std::fill(refuseNoCard->begin() + static_cast<std::ptrdiff_t>(shown),
                      refuseNoCard->end(), std::uint8_t{0});
        }
        if (!info.isImage) {
            const std::uint64_t entries = LibraryEntryCount(length);
            if (const std::string tooLarge = LibraryTooLarge(length); !tooLarge.empty()) {
                throw CFileException(m_strFileName, "read", tooLarge);
            }
            image.reset();
            m_directoryTail = kFormattedTail;
            state.contentHash = ReadLibrary(file, m_strFileName, entries, m_records, refuseNoCard);
            whole = entries * kMlbEntrySize;
        } else {
            if (m_namedFormat && GetCardFormatInfo(*m_namedFormat).headerSize != info.headerSize) {
                image.reset(); // its blocks were taken at the wrong offsets
            }
            if (!image) {
                image = std::make_shared<CardImageBytes>(file, headerSize);
            }
            image->TakeFrames();
            if (refuseNoCard) {
                RefuseUnlessCard(
                    file, m_strFileName, length, *refuseNoCard, image->HeaderFrame(),
                    std::span(image->Frames()).first(HeldDirFrames(length, headerSize)));
            }
            ReadImage(*image, m_records, m_orphans);
            if (info.rewritesHeader && dexdrive::HoldsSignature(image->Header())) {
                for (auto& rec : m_records) {
                    rec->m_strComment = dexdrive::CommentAt(image->Header(), rec->m_nSlot);
                }
            }
            // A tail cut short would carry zeros that name sector 0 broken.
            m_directoryTail = image->Tail().value_or(kFormattedTail);
            whole = headerSize + kImageSize;
            // Read as the user said, the file is what the user takes it for.
            m_nExtraBytes = from == FormatFrom::Name && length > whole ? length - whole : 0;
            if (!image->HoldsAll(length)) {
                // Bytes behind the card that nothing reads, which a save still must not overlook.
                state.contentHash = file.GetState().contentHash;
                image.reset();
            }
        }
        file.Close();
        m_nMissingBytes = length < whole ? whole - length : 0;
        m_diskState = state;
        m_pReadBytes = std::move(image);
        // Looked for on every open: after a crash the user hears of it the first time the card
        // is opened, by any door. The bytes are hashed only where such a copy exists.
        m_interruptedSaveCopy =
            CSaveJournal::Find(m_strFileName, state, [this] { return DiskState()->contentHash; });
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

std::optional<FileState> CMemCard::DiskState() const {
    std::optional<FileState> state = m_diskState;
    if (state && m_pReadBytes) {
        state->contentHash = m_pReadBytes->Hash();
    }
    return state;
}

std::string CMemCard::LoadNote() const {
    std::string note;
    if (m_namedFormat) {
        note = ContentOverrulesNameNote(m_strFileName, *m_namedFormat, m_nFormat);
    } else if (m_nMissingBytes > 0) {
        note = m_strFileName + " is " + Grouped(m_nMissingBytes) +
               (m_nMissingBytes == 1 ? " byte" : " bytes") + " shorter than a complete " +
               GetCardFormatInfo(m_nFormat).name + "; the missing part reads as zeros.";
    } else if (m_nExtraBytes > 0) {
        note = m_strFileName + " is " + Grouped(m_nExtraBytes) +
               (m_nExtraBytes == 1 ? " byte" : " bytes") + " longer than a complete " +
               GetCardFormatInfo(m_nFormat).name +
               "; what follows the card is not read, and saving the card drops it.";
    } else if (m_bVmp) {
        note = m_strFileName +
               " is a PSP or PS Vita card (.VMP); its card is read from behind the console's "
               "signed header, and it cannot be written: convert it to change its saves.";
    }
    if (m_interruptedSaveCopy) {
        note += (note.empty() ? "" : "\n") +
                cardcheck::InterruptedSaveNote(m_strFileName, *m_interruptedSaveCopy);
    }
    return note;
}
