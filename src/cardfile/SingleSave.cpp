#include "cardfile/SingleSave.h"

#include "card/ByteAccess.h"
#include "card/SaveChain.h"
#include "cardfile/CardFormat.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace cardlayout;

constexpr char kReadOperation[] = "import a save from";
constexpr std::array<std::uint8_t, 4> kPsvMagic = {0x00, 0x56, 0x53, 0x50}; // "\0VSP"
constexpr std::uint32_t kPsvPlatformPlayStation = 1;
constexpr std::size_t kProductCodeInName = kRegionLength;
constexpr std::size_t kSaveIdInName = kRegionLength + kProductCodeLength;
static_assert(kSaveIdInName + kSaveIdLength == kConsoleNameLength);

enum class Form { Mcs, Psv, Raw };

std::string Lower(std::string_view text) {
    std::string s(text);
    std::ranges::transform(s, s.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

Form FormOf(const std::string& path) {
    const std::string ext = "." + Lower(FileExtension(path));
    if (ext == kMcsExtension) {
        return Form::Mcs;
    }
    return ext == kPsvExtension ? Form::Psv : Form::Raw;
}

[[noreturn]] void Malformed(const std::string& path, const std::string& reason) {
    throw CFileException(path, kReadOperation, reason);
}

// How many whole blocks `bytes` bytes are, when they are 1 to 15 of them.
std::optional<int> WholeBlocks(std::uint64_t bytes) {
    if (bytes == 0 || bytes % kBlockSize != 0 || bytes / kBlockSize > kSlotCount) {
        return std::nullopt;
    }
    return static_cast<int>(bytes / kBlockSize);
}

// Every byte of the file, which must have the length measured before: one that changes while
// it is read is not read half.
std::vector<std::uint8_t> ReadAll(CFile& file, const std::string& path, std::uint64_t length) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (file.Read(bytes) != bytes.size()) {
        Malformed(path, "the file became shorter while it was read");
    }
    return bytes;
}

// The file name without its folder and without its extension, if it has one after the place a
// console name's save identifier starts: "BASLUS-01040VAG1.bin" is named "BASLUS-01040VAG1".
std::string NameOfFile(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot >= kSaveIdInName) {
        name.erase(dot);
    }
    return name;
}

bool AllIn(std::string_view text, char lo, char hi) {
    return std::ranges::all_of(text, [lo, hi](char c) { return c >= lo && c <= hi; });
}

// Puts region, product code and save identifier of a console name into a frame; false, with
// the frame untouched, unless the name has the form "BASLUS-01040VAG1": "B" and a region
// letter (A, E, I), a product code of 10 visible characters, and at most 8 more, spaces
// allowed, for the save identifier.
bool PutConsoleName(std::string_view name, Frame& f) {
    if (name.size() < kSaveIdInName || name.size() > kConsoleNameLength || name[0] != 'B' ||
        (name[1] != 'A' && name[1] != 'E' && name[1] != 'I') ||
        !AllIn(name.substr(kProductCodeInName, kProductCodeLength), '!', '~') ||
        !AllIn(name.substr(kSaveIdInName), ' ', '~')) {
        return false;
    }
    std::ranges::copy(name, f.begin() + kRegionOffset);
    return true;
}

// The console name a file name gives: the whole name, or the end of it after other words and a
// separator ("tony-hawk-BASLUS-01485PNMOG01"), as people name the files they keep. Empty when
// it gives none.
std::string ConsoleNameOfFile(const std::string& name) {
    Frame probe{};
    if (PutConsoleName(name, probe)) {
        return name;
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char before = name[i - 1];
        if ((before == '-' || before == '_' || before == ' ' || before == '.') &&
            PutConsoleName(std::string_view(name).substr(i), probe)) {
            return name.substr(i);
        }
    }
    return {};
}

// The console name in the 20 bytes given, up to the first zero byte.
std::string_view NameIn(std::span<const std::uint8_t> bytes) {
    const auto end = std::ranges::find(bytes, std::uint8_t{0});
    return {reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::size_t>(end - bytes.begin())};
}

std::uint32_t SaveSize(int nBlocks) {
    return static_cast<std::uint32_t>(kBlockSize * static_cast<std::size_t>(nBlocks));
}

// The frame with its size field set to size and the check byte changed by as much: a correct
// one stays correct, a wrong one stays as wrong, as a relink does.
Frame WithSize(const Frame& frame, std::uint32_t size) {
    Frame f = frame;
    const std::uint32_t diff = ReadU32le(f, kSaveSizeOffset) ^ size;
    WriteU32le(f, kSaveSizeOffset, size);
    for (int i = 0; i < 4; ++i) {
        f[kChecksumOffset] = static_cast<std::uint8_t>(f[kChecksumOffset] ^ (diff >> (8 * i)));
    }
    return f;
}

// The first frame of a save read without one: live, its size, linked as if placed from
// position 0 on, named, with a correct check byte.
Frame MadeFirstFrame(std::string_view name, int nBlocks) {
    Frame f{};
    f[kStateOffset] = kStateInUse;
    WriteU32le(f, kSaveSizeOffset, SaveSize(nBlocks));
    WriteU16le(f, kNextBlockOffset, savechain::LinkFor(0, nBlocks, 0));
    PutConsoleName(name, f);
    f[kChecksumOffset] = FrameXor(f);
    return f;
}

// The frame of further block i (1 <= i < nBlocks) of a save whose first block has that state.
Frame MadeFurtherFrame(std::uint8_t firstState, int i, int nBlocks) {
    Frame f{};
    const std::uint8_t part = i + 1 < nBlocks ? kLinkMiddle : kLinkLast;
    f[kStateOffset] = static_cast<std::uint8_t>(StateLife(firstState) | part);
    WriteU16le(f, kNextBlockOffset, savechain::LinkFor(i, nBlocks, 0));
    f[kChecksumOffset] = FrameXor(f);
    return f;
}

std::unique_ptr<CMemRecord> MakeRecord(const Frame& first, std::span<const std::uint8_t> blocks) {
    const int nBlocks = static_cast<int>(blocks.size() / kBlockSize);
    auto rec = std::make_unique<CMemRecord>();
    rec->m_frame = first;
    std::copy_n(blocks.begin(), kBlockSize, rec->m_block.begin());
    for (int i = 1; i < nBlocks; ++i) {
        Block b{};
        const auto part = blocks.subspan(kBlockSize * static_cast<std::size_t>(i), kBlockSize);
        std::ranges::copy(part, b.begin());
        rec->AddBlock(MadeFurtherFrame(first[kStateOffset], i, nBlocks), b, i);
    }
    rec->Decode(0);
    rec->m_sizeNote = savechain::NoteFor(first, nBlocks);
    return rec;
}

const std::string kBlocksRule = "1 to 15 blocks of 8192 bytes";

std::unique_ptr<CMemRecord> ReadMcs(CFile& file, const std::string& path, std::uint64_t length) {
    if (length < kFrameSize || !WholeBlocks(length - kFrameSize)) {
        Malformed(path, "a .mcs file holds a 128-byte directory frame and " + kBlocksRule +
                            ", and this one has " + std::to_string(length) + " bytes");
    }
    const std::vector<std::uint8_t> bytes = ReadAll(file, path, length);
    Frame first{};
    std::copy_n(bytes.begin(), kFrameSize, first.begin());
    if (!savechain::StartsSave(first)) {
        Malformed(path, "its directory frame starts no save (no product code, or the state of "
                        "a block other than a save's first)");
    }
    const auto nBlocks = static_cast<int>((length - kFrameSize) / kBlockSize);
    const int declared = savechain::DeclaredBlocks(first);
    if (declared != 0 && declared < nBlocks) {
        // A card caps a save at the blocks its size names, so taken as it stands the size
        // would lose the blocks beyond it on the card's next read. The file was written block by
        // block, and a first frame that links on says the save goes on past it: then the size is
        // what is wrong, and names the blocks held. A first frame that ends the save at itself
        // agrees with neither, and which blocks are the save cannot be told.
        if (ReadU16le(first, kNextBlockOffset) == kNoNextBlock) {
            Malformed(path, "its directory frame's size field names " + std::to_string(declared) +
                                (declared == 1 ? " block" : " blocks") +
                                " and its link ends the save at its first block, but the file "
                                "holds " +
                                std::to_string(nBlocks) +
                                "; which of them are the save cannot be told");
        }
        first = WithSize(first, SaveSize(nBlocks));
    }
    return MakeRecord(first, std::span(bytes).subspan(kFrameSize));
}

std::unique_ptr<CMemRecord> ReadPsv(CFile& file, const std::string& path, std::uint64_t length) {
    if (length < kPsvHeaderSize) {
        Malformed(path, "the file has " + std::to_string(length) +
                            " bytes, fewer than the 132 of a .psv header");
    }
    const std::vector<std::uint8_t> bytes = ReadAll(file, path, length);
    const std::span<const std::uint8_t> header = std::span(bytes).first(kPsvHeaderSize);
    if (!std::ranges::equal(header.first(kPsvMagic.size()), kPsvMagic)) {
        Malformed(path, "it does not start as a .psv file does (00 56 53 50)");
    }
    if (ReadU32le(header, kPsvPlatformOffset) != kPsvPlatformPlayStation) {
        Malformed(path, "its header names another console's save, not a PlayStation one");
    }
    const std::uint32_t size = ReadU32le(header, kPsvSaveSizeOffset);
    const std::optional<int> nBlocks = WholeBlocks(size);
    if (!nBlocks) {
        Malformed(path, "its header gives a save of " + std::to_string(size) + " bytes, not of " +
                            kBlocksRule);
    }
    const std::uint64_t start = ReadU32le(header, kPsvDataOffsetOffset);
    if (start < kPsvHeaderSize || start + size > length) {
        Malformed(path, "its header puts the save's " + std::to_string(size) + " bytes at offset " +
                            std::to_string(start) + ", which the file's " + std::to_string(length) +
                            " bytes do not hold");
    }
    // The header's name is the save's own; the file's name, which the console that exported
    // it may have encoded, is only a fallback.
    std::string_view name = NameIn(header.subspan(kPsvNameOffset, kConsoleNameLength));
    const std::string fileName = NameOfFile(path);
    Frame probe{};
    if (!PutConsoleName(name, probe)) {
        if (!PutConsoleName(fileName, probe)) {
            Malformed(path, "neither its header nor its file name names the save in the form "
                            "BASLUS-01234NAME");
        }
        name = fileName;
    }
    // Only the header says how long the save is; whole blocks behind it may be the rest of it.
    if (const std::uint64_t held = (length - start) / kBlockSize;
        held > static_cast<std::uint64_t>(*nBlocks)) {
        Malformed(path, "its header gives a save of " + std::to_string(*nBlocks) +
                            (*nBlocks == 1 ? " block" : " blocks") + ", but the file holds " +
                            std::to_string(held) +
                            " from where it starts; which of them are the "
                            "save cannot be told");
    }
    const auto data = std::span(bytes).subspan(static_cast<std::size_t>(start), size);
    return MakeRecord(MadeFirstFrame(name, *nBlocks), data);
}

std::unique_ptr<CMemRecord> ReadRaw(CFile& file, const std::string& path, std::uint64_t length) {
    const std::optional<int> nBlocks = WholeBlocks(length);
    if (!nBlocks) {
        Malformed(path, "a file of save blocks holds " + kBlocksRule + ", and this one has " +
                            std::to_string(length) + " bytes");
    }
    const std::string name = ConsoleNameOfFile(NameOfFile(path));
    if (name.empty()) {
        Malformed(path, "the blocks have no directory frame, and the file name does not name "
                        "the save in the form BASLUS-01234NAME (region, product code, save "
                        "identifier)");
    }
    const std::vector<std::uint8_t> bytes = ReadAll(file, path, length);
    return MakeRecord(MadeFirstFrame(name, *nBlocks), bytes);
}

} // namespace

std::unique_ptr<CMemRecord> ReadSingleSave(const std::string& path) {
    CFile file(path, CFile::Mode::Read);
    const std::uint64_t length = file.GetLength();
    std::unique_ptr<CMemRecord> rec;
    switch (FormOf(path)) {
    case Form::Mcs:
        rec = ReadMcs(file, path, length);
        break;
    case Form::Psv:
        rec = ReadPsv(file, path, length);
        break;
    case Form::Raw:
        rec = ReadRaw(file, path, length);
        break;
    }
    file.Close();
    return rec;
}

std::vector<std::uint8_t> McsBytes(const CMemRecord& rec) {
    const int nBlocks = rec.BlockCount();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFrameSize + kBlockSize * static_cast<std::size_t>(nBlocks));
    const Frame first = WithSize(rec.m_frame, SaveSize(nBlocks));
    bytes.insert(bytes.end(), first.begin(), first.end());
    for (int i = 0; i < nBlocks; ++i) {
        const Block& b = rec.BlockData(i);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

void WriteMcs(const CMemRecord& rec, const std::string& path, bool bOverwrite) {
    WriteWholeFile(path, McsBytes(rec), bOverwrite);
}

std::string ConsoleFileName(const CMemRecord& rec) {
    const std::span<const std::uint8_t> frame(rec.m_frame);
    const std::size_t from = frame[kRegionOffset] != 0 ? kRegionOffset : kProductCodeOffset;
    std::string name(NameIn(frame.subspan(from, kSaveIdOffset + kSaveIdLength - from)));
    std::ranges::replace_if(
        name,
        [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u > 0x7E || c == '/' || c == '\\';
        },
        '_');
    return name;
}

std::string WithSingleSaveExtension(const std::string& path, std::string_view dottedExtension) {
    const bool bHasIt =
        path.size() >= dottedExtension.size() &&
        Lower(std::string_view(path).substr(path.size() - dottedExtension.size())) ==
            Lower(dottedExtension);
    return bHasIt ? path : path + std::string(dottedExtension);
}
