// Feeds arbitrary bytes to the card loader in every container, deletes a save, writes the card
// into a new file or back into its own, and loads the result again: no input file may crash
// the program, and the file read back must hold exactly the saves the card held, every block
// of each (links aside, which the writer sets).
#include "cardfile/CMemCard.h"
#include "platform/CFileException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempPath(const char* what) {
    static const std::string dir = [] {
        char templ[] = "/tmp/quillbox-fuzz-XXXXXX";
        const char* made = mkdtemp(templ);
        if (made == nullptr) {
            std::abort();
        }
        return std::string(made);
    }();
    return dir + "/" + what;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::abort();
    }
}

// What the saves of a card hold, wherever they sit: each block's frame with its link cleared,
// and its data.
std::vector<std::vector<std::uint8_t>> SaveContents(const CMemCard& card) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int n = 0; const CMemRecord* rec = card.LiveRecord(n); ++n) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < rec->BlockCount(); ++i) {
            const auto frame = savechain::Relinked(rec->BlockFrame(i), cardlayout::kNoNextBlock);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
            bytes.insert(bytes.end(), rec->BlockData(i).begin(), rec->BlockData(i).end());
        }
        out.push_back(std::move(bytes));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the container and whether the card is written into a new file or
    // back into its own; the rest is the file.
    const CardFormat format = kAllCardFormats[data[0] % kFormatCount];
    const bool bOwnFile = (data[0] / kFormatCount) % 2 == 1;
    const std::string in = TempPath("in.card");
    const std::string out = TempPath("out.card");
    WriteFile(in, data + 1, size - 1);

    CMemCard card;
    card.m_strFileName = in;
    card.m_nFormat = format;
    card.LoadFile();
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
    CMemCard again;
    again.m_strFileName = target;
    again.m_nFormat = format;
    again.LoadFile();
    if (SaveContents(again) != SaveContents(card)) {
        std::abort();
    }
    return 0;
}
