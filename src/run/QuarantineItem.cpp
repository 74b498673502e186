#include "run/QuarantineItem.h"

#include <cstring>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/Sha256.h"
#include "run/QuarantineBytes.h"

namespace {

const uint8_t kMagic[4] = {'R', 'D', 'Q', 'I'};
constexpr uint8_t kFormat = 1;

// XORs the bytes with a keystream (xorshift64*) seeded by the content's
// checksum, so that encoding and decoding are the same step.
void transform(uint8_t* bytes, size_t length, const uint8_t (&checksum)[kSha256Size]) {
    uint64_t state = 0;
    for (int i = 0; i < 8; ++i) state |= uint64_t{checksum[i]} << (8 * i);
    state |= 1;  // the generator never leaves zero
    uint64_t word = 0;
    for (size_t i = 0; i < length; ++i) {
        if (i % 8 == 0) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1DULL;
        }
        bytes[i] ^= static_cast<uint8_t>(word >> (8 * (i % 8)));
    }
}

bool withinBounds(const std::string& text, size_t least, size_t most) {
    return text.size() >= least && text.size() <= most && text.find('\0') == std::string::npos;
}

void tag(const uint8_t* bytes, size_t length, const uint8_t (&key)[kItemKeySize],
         uint8_t (&out)[kSha256Size]) {
    HmacSha256 hmac(key, kItemKeySize);
    hmac.add(bytes, length);
    hmac.finish(out);
}

}  // namespace

std::vector<uint8_t> encodeItem(const QuarantineItem& item, const uint8_t (&key)[kItemKeySize]) {
    if (!withinBounds(item.computer, 1, kMaxItemComputer) ||
        !withinBounds(item.origin, 1, kMaxItemOrigin) ||
        !withinBounds(item.name, 0, kMaxItemName) || !fits32(item.content.size()))
        return {};
    uint8_t checksum[kSha256Size];
    Sha256 digest;
    digest.add(item.content.data(), item.content.size());
    digest.finish(checksum);

    std::vector<uint8_t> bytes;
    bytes.reserve(kItemHeaderSize + item.computer.size() + item.origin.size() + item.name.size() +
                  item.content.size() + kItemTagSize);
    ByteWriter out(bytes);
    out.bytes(kMagic, sizeof kMagic);
    out.number(kFormat, 1);
    out.number(static_cast<uint8_t>(item.kind), 1);
    out.number(0, 2);
    out.number(item.attributes, 4);
    out.number(item.valueType, 4);
    out.number(item.creationTime, 8);
    out.number(item.accessTime, 8);
    out.number(item.writeTime, 8);
    out.number(item.content.size(), 4);
    out.number(item.computer.size(), 2);
    out.number(item.origin.size(), 2);
    out.number(item.name.size(), 2);
    out.number(0, 2);
    out.bytes(checksum, sizeof checksum);
    out.bytes(item.computer.data(), item.computer.size());
    out.bytes(item.origin.data(), item.origin.size());
    out.bytes(item.name.data(), item.name.size());
    const size_t contentAt = bytes.size();
    out.bytes(item.content.data(), item.content.size());
    transform(bytes.data() + contentAt, item.content.size(), checksum);
    uint8_t itemTag[kSha256Size];
    tag(bytes.data(), bytes.size(), key, itemTag);
    out.bytes(itemTag, sizeof itemTag);
    return bytes;
}

ItemCheck decodeItem(const uint8_t* bytes, size_t length, const uint8_t (&key)[kItemKeySize],
                     const std::string& thisComputer, QuarantineItem& out) {
    if (length < kItemHeaderSize + kItemTagSize || memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return ItemCheck::Damaged;
    ByteReader in(bytes + sizeof kMagic, length - sizeof kMagic - kItemTagSize);
    QuarantineItem item;
    uint8_t format = 0, kind = 0;
    uint16_t reserved = 0, reservedToo = 0, computerLength = 0, originLength = 0, nameLength = 0;
    uint32_t contentLength = 0;
    uint8_t checksum[kSha256Size];
    // The header is inside the bounds checked above: these reads cannot fail.
    in.number(format);
    in.number(kind);
    in.number(reserved);
    in.number(item.attributes);
    in.number(item.valueType);
    in.number(item.creationTime);
    in.number(item.accessTime);
    in.number(item.writeTime);
    in.number(contentLength);
    in.number(computerLength);
    in.number(originLength);
    in.number(nameLength);
    in.number(reservedToo);
    in.copy(checksum, sizeof checksum);

    const uint64_t expected = uint64_t{kItemHeaderSize} + computerLength + originLength +
                              nameLength + contentLength + kItemTagSize;
    if (format != kFormat || kind < static_cast<uint8_t>(ItemKind::File) ||
        kind > static_cast<uint8_t>(ItemKind::Service) || reserved != 0 || reservedToo != 0 ||
        computerLength == 0 || computerLength > kMaxItemComputer || originLength == 0 ||
        originLength > kMaxItemOrigin || nameLength > kMaxItemName || expected != length)
        return ItemCheck::Damaged;
    item.kind = static_cast<ItemKind>(kind);
    if (!in.text(computerLength, item.computer) || !in.text(originLength, item.origin) ||
        !in.text(nameLength, item.name) || !in.bytes(contentLength, item.content))
        return ItemCheck::Damaged;

    transform(item.content.data(), item.content.size(), checksum);
    uint8_t actual[kSha256Size];
    Sha256 digest;
    digest.add(item.content.data(), item.content.size());
    digest.finish(actual);
    if (!sameDigest(actual, checksum)) return ItemCheck::Damaged;
    if (!equalIgnoringAsciiCase(item.computer, thisComputer)) return ItemCheck::OtherComputer;
    uint8_t expectedTag[kSha256Size];
    tag(bytes, length - kItemTagSize, key, expectedTag);
    if (!sameDigest(expectedTag, bytes + length - kItemTagSize)) return ItemCheck::NotAuthentic;
    out = std::move(item);
    return ItemCheck::Good;
}
