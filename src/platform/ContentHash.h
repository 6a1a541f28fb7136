#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// A 64-bit hash of a run of bytes, to tell whether a file's bytes are still the ones read. The
// bytes may come in pieces of any size: the value depends only on the bytes, in order, and on
// their number. It guards against changes by accident, not by design.
class ContentHash {
public:
    void Add(std::span<const std::uint8_t> bytes);

    // The hash of everything added so far; more may be added after.
    std::uint64_t Value() const;

    // The hash of bytes given in one piece.
    static std::uint64_t Of(std::span<const std::uint8_t> bytes) {
        ContentHash h;
        h.Add(bytes);
        return h.Value();
    }

private:
    // Eight independent lanes of eight bytes each, so that the mixing of one word does not wait
    // for the word before it.
    static constexpr std::size_t kLanes = 8;
    static constexpr std::size_t kStripe = kLanes * sizeof(std::uint64_t);
    using Lanes = std::array<std::uint64_t, kLanes>;

    static void MixStripe(Lanes& lanes, const std::uint8_t* stripe);

    Lanes m_lanes = MakeStart();
    std::array<std::uint8_t, kStripe> m_partial{}; // the bytes of a stripe not yet complete
    std::size_t m_nPartial = 0;
    std::uint64_t m_nLength = 0;

    static constexpr Lanes MakeStart() {
        Lanes lanes{};
        for (std::size_t i = 0; i < kLanes; ++i) {
            lanes[i] = 0xcbf29ce484222325ull + i; // the FNV offset basis, a different start a lane
        }
        return lanes;
    }
};
