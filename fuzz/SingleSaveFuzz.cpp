// Feeds arbitrary bytes to the single-save reader as a .mcs file, a .psv file and bare blocks:
// no input may crash it or read past the file, and a save it reads comes back from its own
// .mcs file with the same frame and every block.
#include "cardfile/SingleSave.h"
#include "platform/CFileException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::vector<std::uint8_t> Blocks(const CMemRecord& rec) {
    std::vector<std::uint8_t> b;
    for (int i = 0; i < rec.BlockCount(); ++i) {
        b.insert(b.end(), rec.BlockData(i).begin(), rec.BlockData(i).end());
    }
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bare blocks are named by the file: a console name, so that they are read at all.
    for (const char* name : {"in.mcs", "in.psv", "BASLUS-01040VAG1"}) {
        const std::string in = TempPath(name);
        WriteFile(in, data, size);
        std::unique_ptr<CMemRecord> rec;
        try {
            rec = ReadSingleSave(in);
        } catch (const CFileException&) {
            continue;
        }
        const std::string out = TempPath("out.mcs");
        WriteMcs(*rec, out, true);
        const auto back = ReadSingleSave(out);
        if (back->BlockCount() != rec->BlockCount() || Blocks(*back) != Blocks(*rec) ||
            McsBytes(*back) != McsBytes(*rec)) {
            std::abort();
        }
    }
    return 0;
}
