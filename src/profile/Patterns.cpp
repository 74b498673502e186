#include "profile/Patterns.h"

#include <cstring>

bool comparePattern(const uint8_t* examined, const uint8_t* stored, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (stored[i] != kWildcard &&
            stored[i] != static_cast<uint8_t>(examined[i] + kEncodingOffset))
            return false;
    }
    return true;
}

const uint8_t* findPattern(const uint8_t* examined, const uint8_t* stored, uint32_t available,
                           uint32_t length) {
    if (length == 0) return nullptr;
    const uint8_t anchor = static_cast<uint8_t>(stored[0] - kEncodingOffset);
    while (available != 0) {
        const void* hit = std::memchr(examined, anchor, available);
        if (!hit) return nullptr;
        const uint8_t* position = static_cast<const uint8_t*>(hit);
        uint32_t after = available - static_cast<uint32_t>(position - examined) - 1;
        if (after < length - 1) return nullptr;
        if (comparePattern(position + 1, stored + 1, length - 1)) return position;
        examined = position + 1;
        available = after;
    }
    return nullptr;
}
