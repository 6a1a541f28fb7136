#include "CardBuilder.h"
#include "ReferenceDecoder.h"
#include "TempDir.h"
#include "cardfile/CMemCard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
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

// Where the reference decoder and our load disagree about a card file, or empty when they agree
// on every save's position, product code, title and the pixels of all three icons. A ratio
// between the two means something only while this stays empty.
std::string ReferenceDisagreement(const std::string& path) {
    auto ref = std::make_unique<refdecode::Card>();
    if (!refdecode::DecodeCardFile(path.c_str(), *ref)) {
        return "the reference decoder cannot read " + path;
    }
    CMemCard card;
    card.m_strFileName = path;
    card.m_nFormat = kFormatMCD;
    card.LoadFile();
    if (card.m_records.size() != static_cast<std::size_t>(ref->count)) {
        return path + ": the reference found " + std::to_string(ref->count) + " saves, the load " +
               std::to_string(card.m_records.size());
    }
    for (int i = 0; i < ref->count; ++i) {
        const refdecode::Save& want = ref->saves[i];
        const CMemRecord& got = *card.m_records[static_cast<std::size_t>(i)];
        const std::string where = path + ", save " + std::to_string(i) + ": ";
        if (got.m_nSlot != want.position || got.m_strProductCode != want.productCode) {
            return where + "position or product code differ";
        }
        if (got.m_strTitle != want.title) {
            return where + "title \"" + got.m_strTitle + "\" against \"" + want.title + "\"";
        }
        const CBitmap* icons[3] = {got.m_pIcon1.get(), got.m_pIcon2.get(), got.m_pIcon3.get()};
        for (int f = 0; f < 3; ++f) {
            const auto& pixels = icons[f]->Pixels();
            if (!std::equal(pixels.begin(), pixels.end(), std::begin(want.icons[f]),
                            std::end(want.icons[f]))) {
                return where + "icon " + std::to_string(f + 1) + " differs";
            }
        }
    }
    return {};
}

// The same work as BM_LoadFullCard done by the plain reference decoder: one read, 15 titles,
// 15 palettes, 45 icons. Before timing, both must agree on this card and, when the real card
// files are there, on a real full card with Japanese titles.
void BM_ReferenceDecode(benchmark::State& state) {
    const FullCardFile file;
    std::string disagreement = ReferenceDisagreement(file.Path());
    const std::filesystem::path fixtures = testsupport::FixturesDir();
    if (disagreement.empty() && !fixtures.empty()) {
        disagreement = ReferenceDisagreement((fixtures / "full-15-saves-jp.mcr").string());
    }
    if (!disagreement.empty()) {
        state.SkipWithError(disagreement.c_str());
        return;
    }
    auto card = std::make_unique<refdecode::Card>();
    for (auto _ : state) {
        if (!refdecode::DecodeCardFile(file.Path().c_str(), *card)) {
            state.SkipWithError("the reference decoder cannot read the card file");
            return;
        }
        benchmark::DoNotOptimize(card.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(BM_ReferenceDecode);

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
