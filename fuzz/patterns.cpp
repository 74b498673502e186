// findPattern and comparePattern over any window. The input's first byte is the
// stored pattern's length, the pattern follows, the rest is the examined window,
// copied to a block of exactly its size so that any read beyond it is caught.
// findPattern must answer the first position a plain search finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "profile/Patterns.h"

namespace {

const uint8_t* plainSearch(const uint8_t* window, const uint8_t* stored, uint32_t available,
                           uint32_t length) {
    if (length == 0) return nullptr;
    const uint8_t anchor = static_cast<uint8_t>(stored[0] - kEncodingOffset);
    for (uint32_t at = 0; at + length <= available; ++at) {
        if (window[at] != anchor) continue;
        bool rest = true;
        for (uint32_t i = 1; i < length && rest; ++i)
            rest = stored[i] == kWildcard ||
                   stored[i] == static_cast<uint8_t>(window[at + i] + kEncodingOffset);
        if (rest) return window + at;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t length = data[0];
    if (length > size - 1) length = static_cast<uint32_t>(size - 1);
    std::unique_ptr<uint8_t[]> stored(new uint8_t[length]);
    std::copy(data + 1, data + 1 + length, stored.get());
    uint32_t available = static_cast<uint32_t>(size - 1 - length);
    std::unique_ptr<uint8_t[]> window(new uint8_t[available]);
    std::copy(data + 1 + length, data + size, window.get());

    const uint8_t* found = findPattern(window.get(), stored.get(), available, length);
    if (found != plainSearch(window.get(), stored.get(), available, length)) __builtin_trap();
    if (found && !comparePattern(found + 1, stored.get() + 1, length - 1)) __builtin_trap();
    comparePattern(window.get(), stored.get(), length < available ? length : available);
    return 0;
}
