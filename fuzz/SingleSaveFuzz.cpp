// Feeds arbitrary bytes to the single-save reader as a .mcs file, a .psv file and bare blocks:
// no input may crash it or read past the file, and a save it reads comes back from its own
// .mcs file with the same frame and every block.
#include "FuzzSupport.h"
#include "cardfile/SingleSave.h"
#include "platform/CFileException.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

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
        // The scratch folder of the other targets: in memory, and gone once the run ends.
        const std::string in = fuzzsupport::ScratchPath(name);
        fuzzsupport::WriteFile(in, std::span(data, size));
        std::unique_ptr<CMemRecord> rec;
        try {
            rec = ReadSingleSave(in);
        } catch (const CFileException&) {
            continue;
        }
        const std::string out = fuzzsupport::ScratchPath("out.mcs");
        WriteMcs(*rec, out, true);
        const auto back = ReadSingleSave(out);
        if (back->BlockCount() != rec->BlockCount() || Blocks(*back) != Blocks(*rec) ||
            McsBytes(*back) != McsBytes(*rec)) {
            fuzzsupport::Fail("the save read back from its .mcs file differs", name);
        }
    }
    return 0;
}
