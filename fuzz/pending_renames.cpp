// The NT family's pending-rename list editor over any value data and path. The
// input's first byte is the path's length, the path follows, the rest is the
// data. A cancel that answers false leaves the data alone; one that answers
// true leaves shorter data in which the same path is no longer pending; the
// same holds for a replacement onto the path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/PendingRenames.h"

namespace {

template <typename Cancel>
void checkCancel(const std::string& original, Cancel cancel) {
    std::string list = original;
    if (!cancel(list)) {
        if (list != original) __builtin_trap();
        return;
    }
    if (list.size() >= original.size() + 1) __builtin_trap();
    std::string again = list;
    if (cancel(again) || again != list) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t pathLength = data[0] < size - 1 ? data[0] : size - 1;
    const std::string path(reinterpret_cast<const char*>(data) + 1, pathLength);
    const std::string original(reinterpret_cast<const char*>(data) + 1 + pathLength,
                               size - 1 - pathLength);
    checkCancel(original, [&](std::string& list) { return cancelPendingDeletionIn(list, path); });
    checkCancel(original, [&](std::string& list) {
        std::vector<std::string> sources;
        return cancelPendingReplacementIn(list, path, sources);
    });
    return 0;
}
