#pragma once

// What the fuzz targets share: a scratch folder of their own, whole-file reads and writes that
// stop the run on any surprise, and the comparison of saves wherever they sit.
#include "card/SaveChain.h"
#include "cardfile/CMemCard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// libFuzzer's own mutation, for a custom mutator to fall back on.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace fuzzsupport {

// Mutates an input made of a few header bytes that steer the run and a card file behind them.
// libFuzzer picks the bytes it changes all over the input, so in a file of a hundred thousand
// bytes it would almost never try another header; here one mutation in four sets a header byte
// instead.
inline std::size_t MutateWithHeader(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                    unsigned seed, std::size_t headerSize) {
    // A small generator of our own: the seed is all libFuzzer gives for this mutation.
    std::uint32_t x = seed * 2654435761u + 1u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    if (size >= headerSize && headerSize > 0 && next() % 4 == 0) {
        data[next() % headerSize] = static_cast<std::uint8_t>(next());
        return size;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

// Stops the run with a line that says which check failed; libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "\n*** check failed: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

// A folder of this process's own, in memory when the system has /dev/shm: every save flushes
// to the disk, and a run makes hundreds of thousands of them. It goes when the process exits;
// after a crash it stays, so scripts/fuzz.sh names a folder of its own to put it in
// (QUILLBOX_FUZZ_TMP).
inline const std::string& ScratchFolder() {
    static const std::string dir = [] {
        std::string base = "/tmp";
        std::error_code ec;
        if (const char* given = std::getenv("QUILLBOX_FUZZ_TMP"); given != nullptr && *given) {
            base = given;
        } else if (std::filesystem::is_directory("/dev/shm", ec) &&
                   ::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        }
        std::string templ = base + "/quillbox-fuzz-XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) {
            Fail("cannot make a scratch folder", templ);
        }
        static std::string s_forExit;
        s_forExit = templ;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_forExit, ignored);
        });
        return templ;
    }();
    return dir;
}

inline std::string ScratchPath(const char* name) {
    return ScratchFolder() + "/" + name;
}

inline void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        Fail("cannot write a scratch file", path);
    }
}

// The whole file, or nothing when there is no such file.
inline std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        bytes.insert(bytes.end(), buf, buf + n);
    }
    std::fclose(f);
    return bytes;
}

// Names in the scratch folder, for spotting what a save left behind.
inline std::vector<std::string> ScratchEntries() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(ScratchFolder().c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(d);
    }
    return names;
}

inline void RemoveScratchFiles() {
    for (const std::string& name : ScratchEntries()) {
        ::unlink(ScratchPath(name.c_str()).c_str());
    }
}

// What the saves of a card hold, wherever they sit: each block's frame with its link cleared,
// and its data, save by save in list order; with bLibraryOnly, only the saves a Memory Library
// file can hold.
inline std::vector<std::vector<std::uint8_t>> SaveContents(const CMemCard& card,
                                                           bool bLibraryOnly = false) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int n = 0; const CMemRecord* rec = card.LiveRecord(n); ++n) {
        if (bLibraryOnly && !rec->KeptByLibrary()) {
            continue;
        }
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

// The saves of the file as the loader reads them in that container. A file the writer made
// whole must read as a card by its content alone; one it updated may keep bytes of the
// fuzzer's that are no card, and is then read as the container named, as the user would name it.
inline std::vector<std::vector<std::uint8_t>>
SavesInFile(const std::string& path, CardFormat format, bool bMadeWhole = false) {
    CMemCard card;
    card.m_strFileName = path;
    card.m_nFormat = format;
    try {
        card.LoadFile();
    } catch (const CNotACardError& e) {
        if (bMadeWhole) {
            Fail("a file the writer made is refused as no card", e.what());
        }
        card.m_nFormat = format;
        card.LoadFile(CMemCard::FormatFrom::User);
    }
    return SaveContents(card);
}

} // namespace fuzzsupport
