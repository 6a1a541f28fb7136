// Feeds arbitrary bytes to the card loader in every container, then writes the card back and
// loads the result again: no input file may crash the program or make a save unreadable.
#include "cardfile/CMemCard.h"
#include "platform/CFileException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the container; the rest is the file.
    const CardFormat format = data[0] % kFormatCount;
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
    ::unlink(out.c_str());
    try {
        card.SaveFile(out, format);
    } catch (const CCardCapacityError&) {
        return 0;
    }
    CMemCard again;
    again.m_strFileName = out;
    again.m_nFormat = format;
    again.LoadFile();
    if (again.CountLiveBlocks() != card.CountLiveBlocks()) {
        std::abort();
    }
    return 0;
}
