#include "cardfile/CardFormat.h"

#include "card/SaveChain.h"
#include "cardfile/SingleSave.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"

#include <algorithm>
#include <cctype>

using namespace cardlayout;

namespace {

bool Begins(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// What the file is instead, for the kinds people mistake for cards; empty when unknown.
std::string KnownKind(std::span<const std::uint8_t> head) {
    struct Kind {
        std::string_view magic;
        const char* what;
    };
    static constexpr Kind kKinds[] = {
        {"#RZIPv", "it is a RetroArch compressed save (#RZIPv); let RetroArch write it "
                   "uncompressed to open it"},
        {"\x89PNG", "it is a PNG image"},
        {std::string_view("PK\3\4", 4), "it is a zip archive; unpack the card from it first"},
        {"\x1F\x8B", "it is a gzip-compressed file; unpack it first"},
        {"7z\xBC\xAF", "it is a 7-Zip archive; unpack the card from it first"},
    };
    for (const Kind& k : kKinds) {
        if (Begins(head, k.magic)) {
            return k.what;
        }
    }
    return {};
}

} // namespace

bool IsVmpCard(std::uint64_t length, std::span<const std::uint8_t> head) {
    return length == kVmpHeaderSize + kImageSize && Begins(head, kVmpSignature);
}

bool NamesVmpCard(std::string_view path) {
    std::string ext = FileExtension(path);
    std::ranges::transform(ext, ext.begin(),
                           [](char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "vmp";
}

std::string VmpWriteRefusal(const std::string& path) {
    return path + " is a PSP or PS Vita card (.VMP); writing one needs the console's signature, "
                  "which this program cannot make; nothing was written. Convert it to another "
                  "container to change its saves.";
}

bool CouldBeDirectoryFrame(std::span<const std::uint8_t> frame, bool bLibraryEntry) {
    if (frame.size() < kFrameSize) {
        return false;
    }
    static constexpr std::uint8_t kStates[] = {0x51, 0x52, 0x53, 0xA0, 0xA1, 0xA2, 0xA3};
    if (std::ranges::find(kStates, frame[kStateOffset]) == std::end(kStates)) {
        return false;
    }
    // The check byte is not asked for: card managers have written frames without it.
    if (!bLibraryEntry) {
        const auto link =
            static_cast<unsigned>(frame[kNextBlockOffset] | (frame[kNextBlockOffset + 1] << 8));
        return link == kNoNextBlock || link < static_cast<unsigned>(kSlotCount);
    }
    // An entry's link is that of the card it came from, and means nothing here; its product
    // code is text, or nothing. Every entry the reader keeps counts, whatever its code holds:
    // the writer writes those.
    Frame whole{};
    std::copy_n(frame.begin(), kFrameSize, whole.begin());
    if (savechain::StartsLibrarySave(whole)) {
        return true;
    }
    const auto code = frame.subspan(kProductCodeOffset, kProductCodeLength);
    return std::ranges::all_of(code,
                               [](std::uint8_t b) { return b == 0 || (b >= 0x20 && b < 0x7F); });
}

void RefuseUnlessCard(CFile& file, const std::string& path, std::uint64_t length,
                      std::span<const std::uint8_t> head, std::span<const std::uint8_t> headerFrame,
                      std::span<const Frame> dirFrames) {
    const bool bEntries = headerFrame.empty();
    const auto couldBe = [bEntries](const Frame& f) { return CouldBeDirectoryFrame(f, bEntries); };
    // Zeros all through are what a wiped card or never-written entries hold: still a card's.
    const auto zero = [](std::uint8_t b) { return b == 0; };
    const bool bWiped = !dirFrames.empty() && std::ranges::all_of(headerFrame, zero) &&
                        std::ranges::all_of(dirFrames, [&](const Frame& f) {
                            return std::ranges::all_of(f, zero);
                        });
    // A Memory Library file read as an image is a card's saves still: a directory frame, then
    // a save's block two frames on. A single save's block follows its frame at once.
    static_assert(DirFrameOffset(1) == kMlbBlockOffset);
    const bool bLibrary = headerFrame.size() == kFrameSize && dirFrames.size() > 1 &&
                          CouldBeDirectoryFrame(headerFrame, true) && Begins(dirFrames[1], "SC");
    if (length == 0 || Begins(headerFrame, "MC") || bWiped || bLibrary ||
        std::ranges::any_of(dirFrames, couldBe)) {
        return;
    }
    // A card behind another container's header than its name says, that header damaged so that
    // its content does not tell: a card still, read as its name says.
    for (const std::size_t at : {std::size_t{0}, kMemHeaderSize, kVmpHeaderSize, kGmeHeaderSize}) {
        std::array<std::uint8_t, 2> mc{};
        file.Seek(at);
        if (file.Read(mc) == mc.size() && Begins(mc, "MC")) {
            return;
        }
    }
    // A save of its own is often opened where a card was meant: it can go onto one.
    try {
        const auto rec = ReadSingleSave(path);
        throw CNotACardError(
            path, "it holds one save, " + ConsoleFileName(*rec) + ", outside any card", true);
    } catch (const CFileException&) {
        // Not a single save either.
    }
    std::string reason = KnownKind(head);
    if (reason.empty()) {
        reason = headerFrame.empty()
                     ? "none of its entries begins with a frame a card's directory could hold"
                     : "it begins with no card's header frame (\"MC\"), and none of the frames "
                       "where a card keeps its directory is one a card could hold";
    }
    throw CNotACardError(path, reason, false);
}
