#pragma once
#include <cstdint>

// Stored form of a pattern: stored byte s stands for examined byte b when
// s == (b + kEncodingOffset) mod 256; kWildcard matches any byte, except as the
// anchor of findPattern, which searches for its decoded value literally. Both
// belong to the built-in profile, whose generated source defines them.
extern const uint8_t kEncodingOffset;
extern const uint8_t kWildcard;

// True when the first `count` examined bytes match the stored pattern (true for 0).
bool comparePattern(const uint8_t* examined, const uint8_t* stored, uint32_t count);

// Position of the first match of the stored pattern (length `length`) that lies
// wholly inside the `available` bytes, or null.
const uint8_t* findPattern(const uint8_t* examined, const uint8_t* stored, uint32_t available,
                           uint32_t length);
