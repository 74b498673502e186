#pragma once
// One quarantined original as the bytes of its item file. No Windows types:
// the decoder reads files from a share that every machine can write, so it is
// fuzzed natively.
//
// Layout (little-endian; format 1):
//   0  "RDQI"                 8  attributes           40  content size (u32)
//   4  format (1)            12  value type           44  computer length (1..255, u16)
//   5  kind (1..7)           16  creation time        46  origin length (1..32767, u16)
//   6  zero (u16)            24  last-access time     48  name length (0..16383, u16)
//                            32  last-write time      50  zero (u16)
//  52  SHA-256 of the original content (32 bytes)
//  84  computer, origin, name (no zero bytes), then the transformed content
// end-32  HMAC-SHA256 under the machine's secret of every byte before it.
// The content is stored XOR a keystream seeded by its checksum: not to hide it
// from whoever reads the folder, but so that the stored bytes neither run nor
// match any scanner's signatures. docs/quarantine-format.md says the same at length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ItemKind : uint8_t {
    File = 1,
    RegistryValue,
    RegistryKey,  // content: an encoded registry tree (run/RegistryTree.h)
    Share,
    GuestAccount,
    Process,
    Service,
};

constexpr size_t kItemKeySize = 32;
constexpr size_t kItemHeaderSize = 84;
constexpr size_t kItemTagSize = 32;
constexpr size_t kMaxItemComputer = 255;
constexpr size_t kMaxItemOrigin = 32767;
constexpr size_t kMaxItemName = 16383;

struct QuarantineItem {
    ItemKind kind = ItemKind::File;
    std::string computer;  // the machine it was taken from
    std::string origin;    // full path, or the registry key's full path
    std::string name;      // the registry value's name; empty for the others
    uint32_t attributes = 0;
    uint32_t valueType = 0;                                    // registry values only
    uint64_t creationTime = 0, accessTime = 0, writeTime = 0;  // FILETIME
    std::vector<uint8_t> content;  // the original bytes; its size is the item's size
};

// The item file's bytes, tagged under `key`; empty when a field is beyond the
// format's bounds (an empty or overlong computer or origin, an overlong name,
// a zero byte in a text, content of 4 GiB or more).
std::vector<uint8_t> encodeItem(const QuarantineItem& item, const uint8_t (&key)[kItemKeySize]);

enum class ItemCheck {
    Good,
    Damaged,        // not an item of this format, cut short, or its content changed
    OtherComputer,  // whole, but written for another machine
    NotAuthentic,   // whole and for this machine, but not tagged under this machine's secret
};

// Checks the bytes of an item file in this order: structure and bounds, the
// content's checksum, the computer name (letter case aside, ASCII), the tag.
// `out` receives the item only when Good and is left alone otherwise.
ItemCheck decodeItem(const uint8_t* bytes, size_t length, const uint8_t (&key)[kItemKeySize],
                     const std::string& thisComputer, QuarantineItem& out);
