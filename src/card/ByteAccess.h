#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian field access on byte buffers. Values are widened before shifting so that no
// intermediate is computed in a narrower or signed type.

inline std::uint16_t ReadU16le(std::span<const std::uint8_t> bytes, std::size_t off) {
    return static_cast<std::uint16_t>(std::uint32_t{bytes[off]} |
                                      (std::uint32_t{bytes[off + 1]} << 8));
}

inline std::uint32_t ReadU32le(std::span<const std::uint8_t> bytes, std::size_t off) {
    return std::uint32_t{bytes[off]} | (std::uint32_t{bytes[off + 1]} << 8) |
           (std::uint32_t{bytes[off + 2]} << 16) | (std::uint32_t{bytes[off + 3]} << 24);
}

inline void WriteU16le(std::span<std::uint8_t> bytes, std::size_t off, std::uint16_t value) {
    bytes[off] = static_cast<std::uint8_t>(value & 0xFFu);
    bytes[off + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

inline void WriteU32le(std::span<std::uint8_t> bytes, std::size_t off, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[off + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
    }
}
