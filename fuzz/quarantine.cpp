// The quarantine's readers over any bytes: an item file, a registry tree and a
// manifest line, each given the whole input. What a reader accepts must be
// exactly what its writer makes of the result, byte for byte (one reading per
// input, nothing ignored). The seeds' items are tagged under kKey for kComputer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/ManifestLine.h"
#include "run/QuarantineItem.h"
#include "run/RegistryTree.h"

namespace {

const uint8_t kKey[kItemKeySize] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const char kComputer[] = "FUZZHOST";

void checkTree(const uint8_t* data, size_t size) {
    RegistryTree tree;
    if (!decodeRegistryTree(data, size, tree)) return;
    std::vector<uint8_t> again;
    if (!encodeRegistryTree(tree, again) || again != std::vector<uint8_t>(data, data + size))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuarantineItem item;
    if (decodeItem(data, size, kKey, kComputer, item) == ItemCheck::Good) {
        if (encodeItem(item, kKey) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
        if (item.kind == ItemKind::RegistryKey) checkTree(item.content.data(), item.content.size());
    }
    checkTree(data, size);

    const std::string line(reinterpret_cast<const char*>(data), size);
    ManifestEntry entry;
    if (parseManifestLine(line, entry) && formatManifestLine(entry) != line + "\r\n")
        __builtin_trap();
    return 0;
}
