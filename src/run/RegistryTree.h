#pragma once
// A registry key with its values and subkeys, as the content of a RegistryKey
// item, so that a restore can make the whole tree again. No Windows types (its
// decoder is fuzzed natively).
//
// Layout (little-endian), each key depth first, its subkeys after its values:
//   u16 name length, name (the top key's may be empty; a subkey's 1..255 bytes)
//   u32 value count, u32 subkey count
//   per value: u16 name length (0..16383), name, u32 type, u32 data length, data
//   then each subkey the same way.
// Names hold no zero byte; nothing may follow the top key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Subkeys below the top key, at most: the deepest tree a restore is asked to
// make again, and the bound on the decoder's recursion.
constexpr size_t kMaxTreeDepth = 32;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

struct RegistryTreeValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegistryTree {
    std::string name;  // the key's own name (the last part of its path)
    std::vector<RegistryTreeValue> values;
    std::vector<RegistryTree> subkeys;
};

// Appends the tree's encoding to `out`; false (with `out` unchanged) when a
// name or the depth is beyond the bounds above.
bool encodeRegistryTree(const RegistryTree& tree, std::vector<uint8_t>& out);

// The tree the bytes encode; false (with `out` unchanged) unless they are
// exactly one well-formed tree within the bounds.
bool decodeRegistryTree(const uint8_t* bytes, size_t length, RegistryTree& out);
