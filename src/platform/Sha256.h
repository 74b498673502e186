#pragma once
// SHA-256 and HMAC-SHA256, computed here because the 95 family has no
// cryptographic service to ask. No Windows types: the quarantine's item
// format, which uses them, also builds natively for fuzzing.
#include <cstddef>
#include <cstdint>

constexpr size_t kSha256Size = 32;

// The digest of a message given in any number of parts.
class Sha256 {
public:
    Sha256();
    void add(const void* bytes, size_t length);
    // The digest of everything added; the object must not be used again.
    void finish(uint8_t (&digest)[kSha256Size]);

private:
    void compress(const uint8_t* block);

    uint32_t state_[8];
    uint64_t length_ = 0;  // bytes added
    uint8_t block_[64];
    size_t filled_ = 0;  // bytes waiting in block_
};

// The tag of a message given in any number of parts under a key of any length.
class HmacSha256 {
public:
    HmacSha256(const void* key, size_t keyLength);
    ~HmacSha256();
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    void add(const void* bytes, size_t length) { inner_.add(bytes, length); }
    // The tag; the object must not be used again.
    void finish(uint8_t (&tag)[kSha256Size]);

private:
    Sha256 inner_;
    uint8_t outerPad_[64];
};

// True when the two digests are equal, in a time that does not depend on where
// they differ (a tag compared byte by byte tells an attacker how much was right).
bool sameDigest(const uint8_t* a, const uint8_t* b);
