#include "platform/ContentHash.h"

#include <algorithm>
#include <bit>

namespace {

// The 64-bit FNV prime: odd, so multiplying by it loses nothing, and with its bits spread.
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t LoadWord(const std::uint8_t* p) {
    // Little-endian by definition, so that the value does not depend on the machine.
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < sizeof w; ++k) {
        w |= std::uint64_t{p[k]} << (8 * k);
    }
    return w;
}

} // namespace

// A multiplication carries each bit only upwards; the rotation brings the high bits down again
// before the next word, so that changes high up in two words cannot cancel. Both steps are
// one-to-one.
void ContentHash::MixStripe(Lanes& lanes, const std::uint8_t* stripe) {
    for (std::size_t i = 0; i < kLanes; ++i) {
        lanes[i] =
            std::rotl((lanes[i] ^ LoadWord(stripe + i * sizeof(std::uint64_t))) * kPrime, 29);
    }
}

void ContentHash::Add(std::span<const std::uint8_t> bytes) {
    m_nLength += bytes.size();
    if (m_nPartial > 0) {
        const std::size_t take = std::min(kStripe - m_nPartial, bytes.size());
        std::copy_n(bytes.begin(), take,
                    m_partial.begin() + static_cast<std::ptrdiff_t>(m_nPartial));
        m_nPartial += take;
        bytes = bytes.subspan(take);
        if (m_nPartial < kStripe) {
            return;
        }
        MixStripe(m_lanes, m_partial.data());
        m_nPartial = 0;
    }
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size() / kStripe * kStripe;
    for (; p != end; p += kStripe) {
        MixStripe(m_lanes, p);
    }
    m_nPartial = bytes.size() % kStripe;
    std::copy_n(p, m_nPartial, m_partial.begin());
}

std::uint64_t ContentHash::Value() const {
    Lanes lanes = m_lanes;
    if (m_nPartial > 0) {
        // The last stripe padded with zeros; the length below tells it from a longer run of bytes
        // that ends in zeros.
        std::array<std::uint8_t, kStripe> last{};
        std::copy_n(m_partial.begin(), m_nPartial, last.begin());
        MixStripe(lanes, last.data());
    }
    // Each step is one-to-one in the lane it takes in, so a lane that differs makes the value
    // differ.
    std::uint64_t h = m_nLength * kPrime;
    for (const std::uint64_t lane : lanes) {
        h = (h ^ lane) * kPrime;
        h ^= h >> 29;
    }
    return h;
}
