#include "platform/Sha256.h"

#include <cstring>
#include <type_traits>

#include "platform/SecretText.h"

namespace {

const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t rotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t big32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      block_{} {}

void Sha256::compress(const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = big32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
        uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::add(const void* bytes, size_t length) {
    const uint8_t* next = static_cast<const uint8_t*>(bytes);
    length_ += length;
    while (length > 0) {
        if (filled_ == 0 && length >= sizeof block_) {
            compress(next);
            next += sizeof block_;
            length -= sizeof block_;
            continue;
        }
        size_t taken = sizeof block_ - filled_ < length ? sizeof block_ - filled_ : length;
        memcpy(block_ + filled_, next, taken);
        filled_ += taken;
        next += taken;
        length -= taken;
        if (filled_ == sizeof block_) {
            compress(block_);
            filled_ = 0;
        }
    }
}

void Sha256::finish(uint8_t (&digest)[kSha256Size]) {
    const uint64_t bits = length_ * 8;
    const uint8_t marker = 0x80;
    add(&marker, 1);
    const uint8_t zero = 0;
    while (filled_ != 56) add(&zero, 1);
    uint8_t trailer[8];
    for (int i = 0; i < 8; ++i) trailer[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    add(trailer, sizeof trailer);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
}

HmacSha256::HmacSha256(const void* key, size_t keyLength) {
    uint8_t block[64] = {};
    if (keyLength > sizeof block) {
        Sha256 shortened;
        shortened.add(key, keyLength);
        uint8_t digest[kSha256Size];
        shortened.finish(digest);
        memcpy(block, digest, sizeof digest);
        wipeSecret(digest, sizeof digest);
        wipeSecret(&shortened, sizeof shortened);
    } else if (keyLength > 0) {
        memcpy(block, key, keyLength);
    }
    uint8_t innerPad[64];
    for (size_t i = 0; i < sizeof block; ++i) {
        innerPad[i] = static_cast<uint8_t>(block[i] ^ 0x36);
        outerPad_[i] = static_cast<uint8_t>(block[i] ^ 0x5c);
    }
    inner_.add(innerPad, sizeof innerPad);
    // The pads are the key in another form: no copy outlives its use.
    wipeSecret(block, sizeof block);
    wipeSecret(innerPad, sizeof innerPad);
}

HmacSha256::~HmacSha256() {
    static_assert(std::is_trivially_copyable<Sha256>::value, "the state is plain bytes");
    wipeSecret(&inner_, sizeof inner_);
    wipeSecret(outerPad_, sizeof outerPad_);
}

void HmacSha256::finish(uint8_t (&tag)[kSha256Size]) {
    uint8_t innerDigest[kSha256Size];
    inner_.finish(innerDigest);
    Sha256 outer;
    outer.add(outerPad_, sizeof outerPad_);
    outer.add(innerDigest, sizeof innerDigest);
    outer.finish(tag);
    wipeSecret(innerDigest, sizeof innerDigest);
}

bool sameDigest(const uint8_t* a, const uint8_t* b) {
    uint8_t difference = 0;
    for (size_t i = 0; i < kSha256Size; ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}
