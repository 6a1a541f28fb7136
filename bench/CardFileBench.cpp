#include "CardBuilder.h"
#include "TempDir.h"
#include "cardfile/CMemCard.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::CardBuilder;
using testsupport::SaveSpec;

// A card file with a save in each of the 15 positions, every save with its own title, colours,
// icons and data, so that the load decodes as much as a real full card makes it decode.
class FullCardFile {
public:
    FullCardFile() : m_path(m_dir.File("full.mcd")) {
        CardBuilder card;
        for (int p = 0; p < cardlayout::kSlotCount; ++p) {
            const auto n = static_cast<std::uint8_t>(p);
            SaveSpec s{.productCode = "SLUS-" + std::to_string(10000 + p),
                       .saveId = "SAVE" + std::to_string(1000 + p),
                       .title = "Full Card Save Number " + std::to_string(p),
                       .iconByte = static_cast<std::uint8_t>(0x10 * (n & 0x0F) + 0x0F - n),
                       .dataByte = n};
            for (std::size_t c = 0; c < s.clut.size(); ++c) {
                s.clut[c] = static_cast<std::uint16_t>(0x0421 * c + 7 * p);
            }
            card.Save(p, s);
        }
        m_bytes = card.File(kFormatMCD);
        testsupport::WriteBytes(m_path, m_bytes);
    }

    const std::string& Path() const { return m_path; }
    std::size_t Size() const { return m_bytes.size(); }

    std::unique_ptr<CMemCard> Load() const {
        auto card = std::make_unique<CMemCard>();
        card->m_strFileName = m_path;
        card->m_nFormat = kFormatMCD;
        card->LoadFile();
        return card;
    }

private:
    testsupport::TempDir m_dir;
    std::string m_path;
    testsupport::Bytes m_bytes;
};

// Open, load and decode all 15 saves (titles and three icons each), then drop the card.
void BM_LoadFullCard(benchmark::State& state) {
    const FullCardFile file;
    if (file.Load()->m_records.size() != 15) {
        state.SkipWithError("the card did not load 15 saves");
        return;
    }
    for (auto _ : state) {
        auto card = file.Load();
        benchmark::DoNotOptimize(card->m_records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(BM_LoadFullCard);

// The floor under the load: open the same file, read all of it into a buffer, close it.
void BM_ReadFileIntoBuffer(benchmark::State& state) {
    const FullCardFile file;
    std::vector<std::uint8_t> buffer(file.Size());
    for (auto _ : state) {
        const int fd = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the card file");
            return;
        }
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(BM_ReadFileIntoBuffer);

// Write a loaded card back to its own file with one save changed: the save prompt's case.
void BM_SaveOneChangedSave(benchmark::State& state) {
    const FullCardFile file;
    const auto card = file.Load();
    CMemRecord& changed = *card->m_records[7];
    std::uint8_t mark = 0;
    for (auto _ : state) {
        changed.m_block[cardlayout::kSaveDataOffset] = ++mark;
        changed.m_bChanged = 1;
        card->SaveFile(file.Path(), kFormatMCD);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(BM_SaveOneChangedSave);

} // namespace
