// Feeds arbitrary bytes to the card loader in every container, deletes a save, writes the card
// into a new file or back into its own, and loads the result again: no input file may crash
// the program, and the file read back must hold exactly the saves the card held, every block
// of each (links aside, which the writer sets).
#include "FuzzSupport.h"

#include "cardfile/CMemCard.h"
#include "platform/CFileException.h"

#include <cstdint>
#include <span>
#include <string>
#include <unistd.h>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the container and whether the card is written into a new file or
    // back into its own; the rest is the file.
    const CardFormat format = kAllCardFormats[data[0] % kFormatCount];
    const bool bOwnFile = (data[0] / kFormatCount) % 2 == 1;
    const std::string in = ScratchPath("in.card");
    const std::string out = ScratchPath("out.card");
    WriteFile(in, std::span(data + 1, size - 1));

    CMemCard card;
    card.m_strFileName = in;
    card.m_nFormat = format;
    try {
        card.LoadFile();
    } catch (const CNotACardError&) {
        // Refused as no card; read as the container named, as when the user names it, so that
        // the reader still meets these bytes.
        card.m_nFormat = format;
        card.LoadFile(CMemCard::FormatFrom::User);
    }
    if (!card.m_records.empty()) {
        card.DeleteRecord(0);
    }
    const std::string target = bOwnFile ? in : out;
    ::unlink(out.c_str());
    try {
        card.SaveFile(target, format);
    } catch (const CCardCapacityError&) {
        return 0;
    }
    // A Memory Library file holds only the saves its reader keeps; the writer leaves the others
    // out.
    if (SavesInFile(target, format) != SaveContents(card, format == kFormatMLB)) {
        Fail("the file read back holds other saves than the card");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
    return MutateWithHeader(data, size, maxSize, seed, 1);
}
