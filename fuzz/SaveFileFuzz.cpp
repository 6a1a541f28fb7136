// Drives the writers through every way a card reaches a file: back onto its own file (updated
// in place, or rebuilt in another container), onto another file that already exists, into a
// new file of another container, through a Memory Library file whose saves run over several
// entries, and twice in a row onto its own file. Before the write the card may lose a save and
// gain copies of saves from another card, as Delete and Copy leave it; the write may meet a
// failing file operation.
//
// The check: the saves read back from the file are byte for byte those read back from a fresh
// write of the same card into a new file of the same container (links aside, which the writer
// sets). An update of an image file leaves the bytes it does not own as they were. A write
// that fails leaves the file exactly as it was, or complete; never half-written, and never with
// a stray temporary file beside it.
//
// Input: a header of kHeaderSize bytes, then the card file, then the other file.
//   0  container the card file is read in (any byte, taken modulo the six)
//   1  the mode (bits 0-6, modulo kModeCount); bit 7: the target has a second name (a hard
//      link), so the save must update it in place rather than rename a new file over it
//   2  container of the other file: the target of Another and New (New never takes the card's
//      own), the container OwnOther converts to
//   3  the save to delete (visible number); none when there is no such save
//   4  bits 5-6: how many saves to copy from the other file's card onto the end of the card;
//      bits 0-4: the first of them (visible number, modulo the saves there are)
//   5  the file operation of the save that fails first (1 = the first); 0: none fails
//   6  bits 0-1: how many operations fail from there on, 1 to 4, or (bit 7) every one after it;
//      bits 2-6: the stride, less one, to the step the next attempt fails at (up to
//      kFaultAttempts attempts, each on the same files set up afresh)
//   7-9  length of the card file, 24-bit little-endian; the rest of the input is the other file
#include "FuzzSupport.h"

#include "cardfile/CMemCard.h"
#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

using namespace fuzzsupport;

namespace {

enum class Mode {
    Own,      // the card's own file, same container: an update in place
    Another,  // another file that exists, holding the other bytes of the input
    New,      // a file that does not exist yet, in another container
    Library,  // the card written as a new Memory Library file, read from it and saved back
    OwnOther, // the card's own file, rebuilt in another container
    Twice,    // as Own, then one more save deleted and one more copied, and saved again
};
constexpr int kModeCount = 6;

constexpr std::size_t kHeaderSize = 10;
constexpr int kFaultAttempts = 8;

struct Plan {
    CardFormat source = kFormatMCD;
    Mode mode = Mode::Own;
    bool bHardLink = false;
    CardFormat other = kFormatMCD;
    int deleteAt = 0;
    int copies = 0;
    int copyFrom = 0;
    int faultAt = 0;
    int faultCount = 1;
    int faultStride = 1;
    std::span<const std::uint8_t> cardBytes;
    std::span<const std::uint8_t> otherBytes;
};

CardFormat FormatOf(std::uint8_t b) {
    return kAllCardFormats[b % kFormatCount];
}

CardFormat AnotherThan(CardFormat wanted, CardFormat taken) {
    return wanted != taken ? wanted : kAllCardFormats[(CardFormatCode(taken) + 1) % kFormatCount];
}

Plan ReadPlan(const std::uint8_t* data, std::size_t size) {
    Plan p;
    p.source = FormatOf(data[0]);
    p.mode = static_cast<Mode>((data[1] & 0x7F) % kModeCount);
    p.bHardLink = (data[1] & 0x80) != 0;
    p.other = FormatOf(data[2]);
    p.deleteAt = data[3];
    p.copies = (data[4] >> 5) & 0x3;
    p.copyFrom = data[4] & 0x1F;
    p.faultAt = data[5];
    p.faultCount = (data[6] & 0x80) != 0 ? 100000 : 1 + (data[6] & 0x3);
    p.faultStride = 1 + ((data[6] >> 2) & 0x1F);
    const std::size_t declared =
        std::size_t{data[7]} | std::size_t{data[8]} << 8 | std::size_t{data[9]} << 16;
    const std::span<const std::uint8_t> rest(data + kHeaderSize, size - kHeaderSize);
    const std::size_t cardLength = std::min(declared, rest.size());
    p.cardBytes = rest.first(cardLength);
    p.otherBytes = rest.subspan(cardLength);
    return p;
}

// The fuzzer's own bytes, read as a card: refused as no card, they are read as the container
// named, as when the user names it, so that the writers still meet them.
std::unique_ptr<CMemCard> Load(const std::string& path, CardFormat format) {
    auto card = std::make_unique<CMemCard>();
    card->m_strFileName = path;
    card->m_nFormat = format;
    try {
        card->LoadFile();
    } catch (const CNotACardError&) {
        card = std::make_unique<CMemCard>();
        card->m_strFileName = path;
        card->m_nFormat = format;
        card->LoadFile(CMemCard::FormatFrom::User);
    }
    return card;
}

// The card as Delete and Copy leave it: one save marked deleted, copies of saves of the other
// card appended and marked changed.
void Edit(CMemCard& card, int deleteAt, int copies, int copyFrom, const CMemCard& from) {
    card.DeleteRecord(deleteAt);
    const int available = from.CountLiveRecords();
    for (int j = 0; j < copies && available > 0; ++j) {
        auto rec = std::make_unique<CMemRecord>();
        *rec = *from.LiveRecord((copyFrom + j) % available);
        rec->m_bChanged = 1;
        card.m_records.push_back(std::move(rec));
    }
}

std::unique_ptr<CMemCard> Prepare(const Plan& p, const std::string& path, CardFormat format,
                                  const CMemCard& from) {
    auto card = Load(path, format);
    Edit(*card, p.deleteAt, p.copies, p.copyFrom, from);
    return card;
}

// Whether an image file updated from `before` to `after` still holds, where the update must
// not write, the bytes it held: the container header (unless the container rebuilds it), the
// header frame and the directory frames past the last position. A file shorter than these
// reads as zero bytes there.
bool KeepsUntouchedBytes(CardFormat format, const std::vector<std::uint8_t>& before,
                         const std::vector<std::uint8_t>& after) {
    const CardFormatInfo& info = GetCardFormatInfo(format);
    const std::size_t h = info.headerSize;
    auto same = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::uint8_t was = i < before.size() ? before[i] : 0;
            const std::uint8_t is = i < after.size() ? after[i] : 0;
            if (was != is) {
                return false;
            }
        }
        return true;
    };
    return (info.rewritesHeader || same(0, h)) && same(h, h + cardlayout::kFrameSize) &&
           same(h + cardlayout::kDirectoryTailOffset, h + cardlayout::kBlockSize);
}

// Whether a file plainly held another container than format (its exact size and signature):
// the writer then builds it anew rather than update it.
bool HeldAnotherContainer(const std::vector<std::uint8_t>& bytes, CardFormat format) {
    const std::size_t n = std::min(bytes.size(), kSignatureBytes);
    return FormatOfContent(format, bytes.size(), std::span(bytes).first(n)) != format;
}

enum class Outcome { Written, Refused, FileError };

struct SaveResult {
    Outcome outcome = Outcome::Written;
    std::string message;
    bool bPutBackFailed = false;
};

template <typename Write> SaveResult Attempt(Write write) {
    SaveResult r;
    try {
        write();
    } catch (const CCardCapacityError& e) {
        r.outcome = Outcome::Refused;
        r.message = e.what();
    } catch (const CFileException& e) {
        r.outcome = Outcome::FileError;
        r.message = e.what();
        r.bPutBackFailed = e.Note().find("could not be put back") != std::string::npos;
    }
    return r;
}

} // namespace

namespace {

// Sets the files up afresh, saves the card with operation faultAt failing (0: none) and checks
// the outcome. Returns whether the failing operation was reached.
bool SaveOnce(const Plan& p, int faultAt) {
    RemoveScratchFiles();
    const std::string in = ScratchPath("in.card");
    const std::string other = ScratchPath("other.card");
    const std::string fresh = ScratchPath("fresh.card");
    WriteFile(in, p.cardBytes);
    WriteFile(other, p.otherBytes);

    // Where the card is read from and where it goes.
    std::string cardPath = in;
    CardFormat cardFormat = p.source;
    std::string target;
    CardFormat targetFormat = p.source;
    switch (p.mode) {
    case Mode::Own:
    case Mode::Twice:
        target = in;
        break;
    case Mode::Another:
        target = other;
        targetFormat = p.other;
        break;
    case Mode::New:
        target = ScratchPath("new.card");
        targetFormat = AnotherThan(p.other, p.source);
        break;
    case Mode::Library: {
        cardPath = ScratchPath("library.card");
        cardFormat = kFormatMLB;
        const SaveResult made =
            Attempt([&] { Load(in, p.source)->CreateFile(cardPath, kFormatMLB); });
        if (made.outcome != Outcome::Written) {
            Fail("a new Memory Library file could not be written", made.message);
        }
        target = cardPath;
        targetFormat = kFormatMLB;
        break;
    }
    case Mode::OwnOther:
        target = in;
        targetFormat = AnotherThan(p.other, p.source);
        break;
    }

    // Two copies of the same card: one for the save under test, one for the fresh write it is
    // measured against, so that nothing the first write does to the card's flags can make the
    // second look alike.
    const auto from = Load(other, p.other);
    const auto card = Prepare(p, cardPath, cardFormat, *from);
    const auto reference = Prepare(p, cardPath, cardFormat, *from);

    const std::string link = target + ".link";
    if (p.bHardLink && CFile::Exists(target) && ::link(target.c_str(), link.c_str()) != 0) {
        Fail("cannot link the target", link);
    }
    if (p.mode == Mode::Twice) {
        // The card object carries what the first save did (flags, the places its records were
        // read from) into the second; the reference never saw the first.
        const SaveResult first = Attempt([&] { card->SaveFile(target, targetFormat); });
        if (first.outcome == Outcome::FileError) {
            Fail("the first of two saves failed with no fault armed", first.message);
        }
        for (CMemCard* c : {card.get(), reference.get()}) {
            Edit(*c, p.deleteAt + 1, 1, p.copyFrom + p.copies, *from);
        }
    }
    const std::optional<std::vector<std::uint8_t>> before = ReadFile(target);

    if (faultAt > 0) {
        filefault::Arm(faultAt, p.faultCount);
    }
    const SaveResult saved = Attempt([&] { card->SaveFile(target, targetFormat); });
    const bool bFired = filefault::Fired();
    filefault::Disarm();

    const SaveResult made = Attempt([&] { reference->CreateFile(fresh, targetFormat); });
    if (made.outcome == Outcome::FileError) {
        Fail("a fresh write failed with no fault armed", made.message);
    }
    const bool bRefused = made.outcome == Outcome::Refused;
    const std::optional<std::vector<std::uint8_t>> after = ReadFile(target);

    if (saved.outcome == Outcome::FileError && !bFired) {
        Fail("the save failed with no fault fired", saved.message);
    }
    // The room is judged before any file is touched, so a fault cannot come first.
    if ((saved.outcome == Outcome::Refused) != bRefused) {
        Fail("the save and the fresh write disagree on the card's room", saved.message);
    }
    for (const std::string& name : ScratchEntries()) {
        // A save in place whose old bytes could not be put back keeps them in a file of its
        // own, which its error names: the one file a failed save leaves, on purpose.
        const bool bKeptOldCard = saved.bPutBackFailed &&
                                  saved.message.find("kept in ") != std::string::npos &&
                                  saved.message.find(name) != std::string::npos;
        if (name.starts_with(".") && !bKeptOldCard) {
            Fail("a save left a file behind", name + " after: " + saved.message);
        }
    }
    if (p.bHardLink && before && ReadFile(link) != after) {
        Fail("the target's second name shows other contents than the target");
    }

    if (saved.outcome == Outcome::Refused) {
        if (after != before) {
            Fail("a refused save changed the file");
        }
        return bFired;
    }
    const auto wanted = SavesInFile(fresh, targetFormat, true);
    // A Memory Library file holds only the saves its reader keeps (in use, named); the writer
    // leaves the others out.
    if (wanted != SaveContents(*reference, targetFormat == kFormatMLB)) {
        Fail("a fresh write reads back with other saves than the card held");
    }
    if (saved.outcome == Outcome::FileError) {
        // Left as it was, or complete. A file updated in place on a disk that stays broken may
        // be neither, and the error then says its old contents could not be put back.
        if (after == before || saved.bPutBackFailed) {
            return bFired;
        }
        if (!after) {
            Fail("a failed save removed the file", saved.message);
        }
    } else if (!after) {
        Fail("a save reported done left no file");
    } else if (before && GetCardFormatInfo(targetFormat).isImage && p.mode != Mode::OwnOther &&
               !HeldAnotherContainer(*before, targetFormat) &&
               !KeepsUntouchedBytes(targetFormat, *before, *after)) {
        Fail("an update wrote bytes of the file it has no business with");
    }
    if (SavesInFile(target, targetFormat) != wanted) {
        Fail(saved.outcome == Outcome::FileError
                 ? "a failed save left the file half-written"
                 : "the saves read back differ from those of a fresh write",
             saved.message);
    }
    return bFired;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    const Plan p = ReadPlan(data, size);
    if (p.faultAt == 0) {
        SaveOnce(p, 0);
        return 0;
    }
    // A save takes from a dozen to a hundred file operations, the few of its last step among
    // them; a single failing operation per input would seldom land there. So one input fails its
    // save at several steps, a stride apart, until the save gets past the last one.
    int k = p.faultAt;
    for (int n = 0; n < kFaultAttempts; ++n, k += p.faultStride) {
        if (!SaveOnce(p, k)) {
            break;
        }
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
    return MutateWithHeader(data, size, maxSize, seed, kHeaderSize);
}
