/*
 * Judges the bytes of a card file and returns a list of findings; it changes nothing in the file.
 * CheckBytes compares the length, then passes the bytes to CheckImage, which follows each save's
 * links through the directory, or to CheckLibrary, which walks the entries in file order.
 * CheckFile and CheckCardFile open the file and share CheckOpenFile, which reads a bounded part of
 * it and puts the copy left by an interrupted save first. The helpers append to a vector they are
 * given, so the order of calls is the order of the report, except where CheckImage sorts by
 * position.
 */
#include "cardfile/CardCheck.h"

#include "card/ByteAccess.h"
#include "card/SaveChain.h"
#include "platform/CFile.h"
#include "platform/SaveJournal.h"

#include <algorithm>
#include <array>

namespace cardcheck {

namespace {

using namespace cardlayout;

// CheckSize reads this field only to quote its raw number; the block count itself comes from
// DeclaredBlocks.
constexpr std::size_t kSizeOffset = 0x04;

std::string Pos(int p) {
    return "position " + std::to_string(p);
}

bool IsFree(std::uint8_t state) {
    return state == kStateFree;
}

// Both parts of the state byte must fit: a life of 0x50 with a link part outside first to last is
// not live.
bool IsLive(std::uint8_t state) {
    return StateLife(state) == 0x50 && StateLinkPart(state) >= kLinkFirst &&
           StateLinkPart(state) <= kLinkLast;
}

// XOR of the bytes before the check byte, which is itself left out. Bytes 0x4D and 0x43 followed
// by zeros give 0x0E.
std::uint8_t CheckOf(std::span<const std::uint8_t> frame) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i) {
        x = static_cast<std::uint8_t>(x ^ frame[i]);
    }
    return x;
}

// The bytes at offset, zero where the file ends first.
Frame FrameAt(std::span<const std::uint8_t> file, std::size_t offset) {
    Frame f{};
    // Without this test the subtraction below would wrap for an offset past the end. A frame
    // wholly past the end stays zero, and its XOR is zero too, so a short file brings no
    // check-byte finding for it.
    if (offset < file.size()) {
        const std::size_t n = std::min(f.size(), file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, f.begin());
    }
    return f;
}

void CheckFrame(std::vector<Finding>& out, const Frame& f, int p, const std::string& where) {
    if (CheckOf(f) != f[kChecksumOffset]) {
        out.push_back({Kind::CheckByte, p,
                       where + ": check byte is " + std::to_string(f[kChecksumOffset]) +
                           ", the frame's bytes give " + std::to_string(CheckOf(f)),
                       false});
    }
}

// DeclaredBlocks gives 0 for a size that names no usable block count, so that case is told apart
// before the counts are compared. A field naming 3 blocks on a chain of 2 gets the second message.
void CheckSize(std::vector<Finding>& out, const Frame& first, int p, int nBlocks) {
    const std::uint32_t size = ReadU32le(first, kSizeOffset);
    const int declared = savechain::DeclaredBlocks(first);
    if (declared == 0) {
        out.push_back({Kind::SizeMismatch, p,
                       Pos(p) + ": size field " + std::to_string(size) +
                           " is not a whole number of blocks (1 to 15); the save has " +
                           std::to_string(nBlocks),
                       false});
    } else if (declared != nBlocks) {
        out.push_back({Kind::SizeMismatch, p,
                       Pos(p) + ": size field names " + std::to_string(declared) +
                           " blocks, the links reach " + std::to_string(nBlocks),
                       false});
    }
}

// Works in passes that build on each other: load the frames, walk every chain and note the owners,
// find the blocks kept for Restore, then report what nobody owns. The orphan pass is right only
// once all chains have been walked.
void CheckImage(std::vector<Finding>& out, std::span<const std::uint8_t> file, CardFormat format) {
    const CardFormatInfo& info = GetCardFormatInfo(format);
    const std::size_t header = info.headerSize;
    std::array<Frame, kSlotCount> frames{};
    // Goes straight into out, while the findings of the positions are collected apart and appended
    // after sorting.
    CheckFrame(out, FrameAt(file, header), -1, "header frame");
    for (int p = 0; p < kSlotCount; ++p) {
        frames[static_cast<std::size_t>(p)] = FrameAt(file, header + DirFrameOffset(p));
    }
    // Which save, by its first position, each position was reached from.
    std::array<int, kSlotCount> owner{};
    // -1 means that no save has reached the position; a save's first block is owned by its own
    // position, which the Restore pass relies on.
    owner.fill(-1);
    std::vector<Finding> perPosition;
    for (int p = 0; p < kSlotCount; ++p) {
        const Frame& f = frames[static_cast<std::size_t>(p)];
        CheckFrame(perPosition, f, p, Pos(p));
        if (!savechain::StartsSave(f)) {
            continue;
        }
        // Set before the walk, so that a link back to the first block is recognised as a loop.
        owner[static_cast<std::size_t>(p)] = p;
        const std::uint8_t life = StateLife(f[kStateOffset]);
        int nBlocks = 1;
        int at = p;
        std::uint16_t next = ReadU16le(f, kNextBlockOffset);
        // The walk must end: each round either breaks off or claims a position nobody owned, and
        // there are only kSlotCount of them. For links 2 to 5 to 6, the owners of 5 and 6 become 2
        // and nBlocks ends at 3.
        while (next != kNoNextBlock) {
            // Has to come before next is used as an index into owner and frames.
            if (next >= kSlotCount) {
                perPosition.push_back(
                    {Kind::BrokenChain, at,
                     Pos(at) + ": links to " + std::to_string(next) + ", which is no position",
                     true});
                break;
            }
            const auto i = static_cast<std::size_t>(next);
            // Tested before the general ownership test below, which would otherwise report a loop
            // as a block claimed by two saves.
            if (owner[i] == p) {
                perPosition.push_back(
                    {Kind::LoopingChain, at,
                     Pos(at) + ": links back to " + Pos(next) + " of the same save", true});
                break;
            }
            // Filed under the block that is linked to, not the one that links. The save walked
            // first keeps the block, and this one's count stops short of it.
            if (owner[i] != -1) {
                perPosition.push_back({Kind::ClaimedTwice, next,
                                       Pos(next) + ": the saves at " + Pos(owner[i]) + " and " +
                                           Pos(p) + " both link to it",
                                       true});
                break;
            }
            // The life of the first block goes along, so each further block is judged against the
            // save it is meant to continue.
            if (!savechain::ContinuesSave(frames[i], life)) {
                perPosition.push_back({Kind::BrokenChain, at,
                                       Pos(at) + ": links to " + Pos(next) +
                                           ", which is no further block of this save",
                                       true});
                break;
            }
            owner[i] = p;
            ++nBlocks;
            at = next;
            next = ReadU16le(frames[i], kNextBlockOffset);
            const bool bLast = StateLinkPart(frames[i][kStateOffset]) == kLinkLast;
            // Breaking off here leaves the block behind the link unclaimed by this save; if no
            // other save reaches it, the orphan pass can still report it.
            if (bLast && next != kNoNextBlock) {
                perPosition.push_back(
                    {Kind::WrongEnd, at,
                     Pos(at) + ": a last block that links on to " + std::to_string(next), true});
                break;
            }
            // No break is needed, as the loop condition ends the walk on the same value. A save of
            // one block never enters the loop and so gets neither of these two findings.
            if (!bLast && next == kNoNextBlock) {
                perPosition.push_back(
                    {Kind::WrongEnd, at, Pos(at) + ": the save ends in a middle block", false});
            }
        }
        // nBlocks counts only the blocks reached before the walk stopped, so a broken chain can
        // bring a size finding as well: a save naming 3 blocks whose first link is bad counts 1.
        CheckSize(perPosition, f, p, nBlocks);
    }
    // The rest of a deleted save whose links the console cleared: its blocks right behind its
    // first, as many as its size names. A save keeps them there for Restore.
    std::array<bool, kSlotCount> keptForRestore{};
    for (int q = 0; q < kSlotCount; ++q) {
        const Frame& f = frames[static_cast<std::size_t>(q)];
        // Only a deleted first block without a link qualifies; a deleted save whose links survive
        // had its blocks claimed by the walk above.
        if (owner[static_cast<std::size_t>(q)] != q || StateLife(f[kStateOffset]) != kLifeDeleted ||
            ReadU16le(f, kNextBlockOffset) != kNoNextBlock) {
            continue;
        }
        const int declared = savechain::DeclaredBlocks(f);
        // A size of 0 or 1 leaves no further blocks to keep. The run must also end within the
        // directory: with 15 positions, 3 blocks from position 12 fill 12 to 14, while from 13
        // they would not fit.
        bool bWhole = declared > 1 && q + declared <= kSlotCount;
        for (int j = 1; bWhole && j < declared; ++j) {
            const auto i = static_cast<std::size_t>(q + j);
            // For 3 declared blocks, the one at q + 1 must be 0xA2 and the one at q + 2 must be
            // 0xA3.
            const std::uint8_t want = j + 1 == declared ? 0xA3 : 0xA2;
            bWhole = owner[i] == -1 && frames[i][kStateOffset] == want &&
                     frames[i][kProductCodeOffset] == 0;
        }
        // Marks the blocks only after the whole run has passed, so one block that does not fit
        // leaves none of them marked.
        for (int j = 1; bWhole && j < declared; ++j) {
            keptForRestore[static_cast<std::size_t>(q + j)] = true;
        }
    }
    for (int p = 0; p < kSlotCount; ++p) {
        const std::uint8_t state = frames[static_cast<std::size_t>(p)][kStateOffset];
        const std::uint8_t part = StateLinkPart(state);
        // Blocks kept for Restore are reported too, but as unchanged by a save.
        if (owner[static_cast<std::size_t>(p)] == -1 && !IsFree(state) &&
            (part == kLinkMiddle || part == kLinkLast)) {
            perPosition.push_back({Kind::Orphan, p,
                                   Pos(p) + ": a further block that no save reaches",
                                   !keptForRestore[static_cast<std::size_t>(p)]});
        }
    }
    // The states are read from the file directly, not through FrameAt with its zero filling, so
    // the header must be there in full.
    if (info.rewritesHeader && file.size() >= header) {
        int nOut = 0;
        int first = -1;
        for (int p = 0; p < kSlotCount; ++p) {
            const std::uint8_t said = file[dexdrive::kStatesOffset + static_cast<std::size_t>(p)];
            // A state marked free disagrees with a live directory entry, and one marked in use
            // disagrees with an entry that is free or zero. A value that is neither free nor live
            // always counts as a disagreement.
            const std::uint8_t state = frames[static_cast<std::size_t>(p)][kStateOffset];
            // Either way of marking a console-deleted block (free or in use) is in step.
            const bool bOut =
                IsFree(said) ? IsLive(state) : !IsLive(said) || IsFree(state) || state == 0;
            if (bOut) {
                ++nOut;
                first = first == -1 ? p : first;
            }
        }
        if (nOut > 0) {
            // One finding stands for all positions: if 3 and 7 disagree, it says 2 positions and
            // names 3. Going into out, it stays ahead of the sorted findings although it carries a
            // position.
            out.push_back({Kind::GmeHeader, first,
                           "DexDrive header: the states of " + std::to_string(nOut) +
                               " positions disagree with the directory, the first at " + Pos(first),
                           true});
        }
    }
    // The walk files findings under the linking or the claimed block, so they arrive out of
    // position order. A stable sort keeps those of one position in the order they were found.
    std::stable_sort(perPosition.begin(), perPosition.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });
    out.insert(out.end(), perPosition.begin(), perPosition.end());
}

void CheckLibrary(std::vector<Finding>& out, std::span<const std::uint8_t> file) {
    // The division drops a partial entry at the end; CheckBytes reports that from the length.
    const std::size_t n = file.size() / kMlbEntrySize;
    // All frames are gathered first because FurtherEntries needs to look at the ones behind a
    // save's first entry.
    std::vector<Frame> frames;
    for (std::size_t e = 0; e < n; ++e) {
        frames.push_back(FrameAt(file, e * kMlbEntrySize + kMlbFrameOffset));
    }
    for (std::size_t e = 0; e < n; ++e) {
        const int entry = static_cast<int>(e);
        const std::string where = "entry " + std::to_string(entry);
        const Frame& f = frames[e];
        CheckFrame(out, f, entry, where);
        if (savechain::StartsLibrarySave(f)) {
            const int further = savechain::FurtherEntries(f, std::span(frames).subspan(e + 1));
            // These entries are checked here because the outer loop skips them.
            for (int j = 1; j <= further; ++j) {
                CheckFrame(out, frames[e + static_cast<std::size_t>(j)], entry + j,
                           "entry " + std::to_string(entry + j));
            }
            // An unusable size, given as 0, brings no finding here. A save naming 3 blocks with
            // one further entry behind it is reported as 3 against 2.
            if (const int declared = savechain::DeclaredBlocks(f);
                declared != 0 && declared != further + 1) {
                out.push_back({Kind::SizeMismatch, entry,
                               where + ": size field names " + std::to_string(declared) +
                                   " blocks, the entries behind it give " +
                                   std::to_string(further + 1),
                               false});
            }
            // The loop's own increment adds the last step: from entry 4 with 2 further entries,
            // the next one looked at is 7.
            e += static_cast<std::size_t>(further);
        } else {
            out.push_back({Kind::StrayEntry, entry,
                           where + ": belongs to no save in use; it is dropped when written",
                           true});
        }
    }
}

} // namespace

// A value cast into Kind that has no case falls through to "unknown".
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::FileLength:
        return "file-length";
    case Kind::TooLarge:
        return "too-large";
    case Kind::CheckByte:
        return "check-byte";
    case Kind::BrokenChain:
        return "broken-chain";
    case Kind::LoopingChain:
        return "looping-chain";
    case Kind::WrongEnd:
        return "wrong-end";
    case Kind::ClaimedTwice:
        return "claimed-twice";
    case Kind::Orphan:
        return "orphan";
    case Kind::SizeMismatch:
        return "size-mismatch";
    case Kind::GmeHeader:
        return "dexdrive-header";
    case Kind::StrayEntry:
        return "stray-entry";
    case Kind::InterruptedSave:
        return "interrupted-save";
    }
    return "unknown";
}

std::vector<Finding> CheckBytes(std::span<const std::uint8_t> file, CardFormat format,
                                std::uint64_t fileLength) {
    std::vector<Finding> out;
    const CardFormatInfo& info = GetCardFormatInfo(format);
    // An empty file passes 0 too, which then falls back to the equally empty span.
    const std::uint64_t length = fileLength != 0 ? fileLength : file.size();
    if (info.isImage) {
        const std::uint64_t want = info.headerSize + kImageSize;
        if (length != want) {
            const bool bShort = length < want;
            // The lengths are unsigned, so the smaller is taken from the larger. bShort also fills
            // the last field: only a file that is too short is reported as changed by a save.
            const std::uint64_t diff = bShort ? want - length : length - want;
            out.push_back({Kind::FileLength, -1,
                           "the file is " + std::to_string(diff) + " bytes " +
                               (bShort ? "shorter" : "longer") + " than a " + info.label +
                               " file (" + std::to_string(want) + " bytes)",
                           bShort});
        }
        CheckImage(out, file, format);
    } else {
        if (length % kMlbEntrySize != 0) {
            out.push_back({Kind::FileLength, -1,
                           "the file ends " + std::to_string(length % kMlbEntrySize) +
                               " bytes into an entry of " + std::to_string(kMlbEntrySize),
                           true});
        }
        // Past the limit, no command reads the file at all: that says more than what is wrong
        // with the entries looked at.
        if (const std::string tooLarge = LibraryTooLarge(length); !tooLarge.empty()) {
            out.push_back({Kind::TooLarge, -1,
                           "the file is not read: " + tooLarge + " (the entries after " +
                               std::to_string(kMaxLibraryEntries) + " are not checked)",
                           false});
        }
        // Runs even after the too-large finding, on the entries that were handed in.
        CheckLibrary(out, file);
    }
    return out;
}

namespace {

std::vector<Finding> CheckOpenFile(CFile& file, const std::string& path, std::uint64_t length,
                                   CardFormat format) {
    // An image is judged from its container's bytes, whatever follows them; a Memory Library
    // file entry by entry, up to the most a card manager keeps.
    const CardFormatInfo& info = GetCardFormatInfo(format);
    // Bounds the memory used, however long the file is. The minimum is taken in 64 bits before the
    // cast, so the size that reaches the vector is already limited.
    const std::uint64_t most =
        info.isImage ? info.headerSize + kImageSize : kMaxLibraryEntries * kMlbEntrySize;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(length, most)));
    // CheckCardFile may already have read the signature bytes, which moved the read position.
    file.Seek(0);
    // Shrinks to what was really read, so that unread zero bytes are not taken for library
    // entries.
    bytes.resize(file.Read(bytes));
    // A torn card is judged as it is, and the copy of what it was comes first: it is what the
    // user most needs to hear of.
    const std::optional<std::string> copy = CSaveJournal::Find(
        path, file.GetStateUnhashed(), [&file] { return file.GetState().contentHash; });
    // Must stay behind the search for the copy, whose arguments ask the open file for its state
    // and, on demand, its content hash.
    file.Close();
    // Passes the full length along with the bounded bytes, so the length findings speak of the
    // whole file.
    std::vector<Finding> findings = CheckBytes(bytes, format, length);
    if (copy) {
        findings.insert(findings.begin(),
                        {Kind::InterruptedSave, -1, InterruptedSaveFinding(*copy), false});
    }
    return findings;
}

// What to do with the copy, said once for the note and the finding.
std::string WhatToDoWith(const std::string& copy) {
    // Begins with "in" and ends without a full stop, because one caller puts the path before it
    // and adds the stop, and the other does neither.
    return "in " + copy +
           "; copy that file over the card to have them back, or delete it to keep the card as "
           "it is";
}

} // namespace

std::string InterruptedSaveNote(const std::string& path, const std::string& copy) {
    return "An interrupted save left the previous contents of " + path + " " + WhatToDoWith(copy) +
           ".";
}

std::string InterruptedSaveFinding(const std::string& copy) {
    return "an interrupted save left the previous contents " + WhatToDoWith(copy);
}

std::vector<Finding> CheckFile(const std::string& path, CardFormat format) {
    CFile file(path, CFile::Mode::Read);
    const std::uint64_t length = file.GetLength();
    return CheckOpenFile(file, path, length, format);
}

CheckedFile CheckCardFile(const std::string& path, std::optional<CardFormat> chosen) {
    CFile file(path, CFile::Mode::Read);
    const std::uint64_t length = file.GetLength();
    std::array<std::uint8_t, kSignatureBytes> head{};
    // With a chosen container the content has no say, so nothing is read and the signature span
    // below is empty.
    const std::size_t got = chosen ? 0 : file.Read(head);
    CheckedFile checked{
        FormatOfCardFile(chosen, path, length, std::span(head).first(got)), std::nullopt, {}};
    // A DexDrive image named card.mcd gets GME as its format and MCD as namedFormat; where name
    // and content agree, namedFormat stays empty.
    if (!chosen && checked.format != FormatOfName(path)) {
        checked.namedFormat = FormatOfName(path);
    }
    checked.findings = CheckOpenFile(file, path, length, checked.format);
    return checked;
}

} // namespace cardcheck
