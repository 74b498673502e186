#include "run/RegistryTree.h"

#include <utility>

#include "run/QuarantineBytes.h"

namespace {

bool validName(const std::string& name, size_t least, size_t most) {
    return name.size() >= least && name.size() <= most && name.find('\0') == std::string::npos;
}

bool encodeKey(const RegistryTree& key, size_t depth, ByteWriter& out) {
    if (depth > kMaxTreeDepth || !validName(key.name, depth == 0 ? 0 : 1, kMaxKeyName) ||
        !fits32(key.values.size()) || !fits32(key.subkeys.size()))
        return false;
    out.number(key.name.size(), 2);
    out.bytes(key.name.data(), key.name.size());
    out.number(key.values.size(), 4);
    out.number(key.subkeys.size(), 4);
    for (const RegistryTreeValue& value : key.values) {
        if (!validName(value.name, 0, kMaxValueName) || !fits32(value.data.size())) return false;
        out.number(value.name.size(), 2);
        out.bytes(value.name.data(), value.name.size());
        out.number(value.type, 4);
        out.number(value.data.size(), 4);
        out.bytes(value.data.data(), value.data.size());
    }
    for (const RegistryTree& subkey : key.subkeys)
        if (!encodeKey(subkey, depth + 1, out)) return false;
    return true;
}

// Each value and key read takes at least ten bytes, so the counts cannot make
// the loops outlast the input, whatever they claim.
bool decodeKey(ByteReader& in, size_t depth, RegistryTree& key) {
    uint16_t nameLength = 0;
    uint32_t valueCount = 0, subkeyCount = 0;
    if (depth > kMaxTreeDepth || !in.number(nameLength) || nameLength < (depth == 0 ? 0 : 1) ||
        nameLength > kMaxKeyName || !in.text(nameLength, key.name) || !in.number(valueCount) ||
        !in.number(subkeyCount))
        return false;
    for (uint32_t i = 0; i < valueCount; ++i) {
        RegistryTreeValue value;
        uint32_t dataLength = 0;
        if (!in.number(nameLength) || nameLength > kMaxValueName ||
            !in.text(nameLength, value.name) || !in.number(value.type) || !in.number(dataLength) ||
            !in.bytes(dataLength, value.data))
            return false;
        key.values.push_back(std::move(value));
    }
    for (uint32_t i = 0; i < subkeyCount; ++i) {
        RegistryTree subkey;
        if (!decodeKey(in, depth + 1, subkey)) return false;
        key.subkeys.push_back(std::move(subkey));
    }
    return true;
}

}  // namespace

bool encodeRegistryTree(const RegistryTree& tree, std::vector<uint8_t>& out) {
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    if (!encodeKey(tree, 0, writer)) return false;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

bool decodeRegistryTree(const uint8_t* bytes, size_t length, RegistryTree& out) {
    ByteReader in(bytes, length);
    RegistryTree tree;
    if (!decodeKey(in, 0, tree) || in.left() != 0) return false;
    out = std::move(tree);
    return true;
}
