#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// What the pin tests share: a line a result, compared with a table taken once from the code,
// so that a rewrite may change how the program works and never what it gives.
namespace testsupport {

inline constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;

// The FNV-1a hash of bytes, going on from h; v as 16 hexadecimal digits; the real card files
// of the fixture folder in name order (empty when it is absent); and the comparison with the
// pinned table, line by line. With QUILLBOX_PRINT_PIN set, ExpectPinned prints the lines of the
// current code in the table's source form first, to take a new table from.
inline std::uint64_t Fnv(std::span<const std::uint8_t> bytes, std::uint64_t h = kFnvBasis) {
    for (const std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

inline std::uint64_t Fnv(const std::string& bytes, std::uint64_t h = kFnvBasis) {
    return Fnv(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), h);
}

inline std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

inline std::vector<std::filesystem::path> FixtureCardFiles() {
    std::vector<std::filesystem::path> cards;
    if (FixturesDir().empty()) {
        return cards;
    }
    for (const auto& e : std::filesystem::directory_iterator(FixturesDir())) {
        if (e.path().extension() != ".md") {
            cards.push_back(e.path());
        }
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

inline void ExpectPinned(const std::vector<std::string>& actual,
                         std::span<const char* const> pinned) {
    if (std::getenv("QUILLBOX_PRINT_PIN") != nullptr) {
        for (const auto& l : actual) {
            std::printf("    R\"pin(%s)pin\",\n", l.c_str());
        }
    }
    ASSERT_EQ(actual.size(), pinned.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], pinned[i]) << "line " << i;
    }
}

} // namespace testsupport
