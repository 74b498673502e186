#pragma once
// Little-endian fields of a file format, read from bytes in memory whatever the
// host's byte order or the field's alignment. No Windows types: the parsers
// that use it also build natively.
#include <cstdint>

inline uint16_t little16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

inline uint32_t little32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
