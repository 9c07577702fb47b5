/*
 * Moves 32- and 16-bit integers to and from byte arrays by shifting, so neither the host's byte
 * order nor the alignment of p matters.
 */
#pragma once

#include <cstdint>

// Integers in our files are little-endian whatever the host's byte order.
namespace LittleEndian {

inline void Put32(uint8_t* p, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

inline int32_t Get32(const uint8_t* p) {
    // Each byte is widened to uint32_t first: p[3] << 24 as an int could overflow for bytes from
    // 0x80 up.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

inline void Put16(uint8_t* p, char16_t unit) {
    p[0] = static_cast<uint8_t>(unit);
    p[1] = static_cast<uint8_t>(unit >> 8);
}

inline char16_t Get16(const uint8_t* p) {
    return static_cast<char16_t>(p[0] | p[1] << 8);
}

} // namespace LittleEndian
