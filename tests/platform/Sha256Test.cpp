// The published test vectors: SHA-256 from NIST's examples (and the lengths
// around the padding's edges), HMAC-SHA256 from RFC 4231. Each message is also
// given in 7-byte parts, so that the incremental path meets every block edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Sha256.h"

namespace {

std::string hex(const uint8_t (&digest)[kSha256Size]) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

template <typename Hash>
std::string inParts(Hash hash, const std::string& message, size_t part) {
    for (size_t at = 0; at < message.size(); at += part)
        hash.add(message.data() + at, std::min(part, message.size() - at));
    uint8_t digest[kSha256Size];
    hash.finish(digest);
    return hex(digest);
}

TEST(Sha256, NistVectorsAndPaddingEdges) {
    const struct {
        const char* note;
        std::string message;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"55 bytes: the length fits the first block", std::string(55, 'a'),
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes: the length needs a second block", std::string(56, 'a'),
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63 bytes", std::string(63, 'a'),
         "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64 bytes: one whole block", std::string(64, 'a'),
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(c.digest, inParts(Sha256(), c.message, c.message.size() + 1));
        EXPECT_EQ(c.digest, inParts(Sha256(), c.message, 7));
    }
}

TEST(HmacSha256, Rfc4231Vectors) {
    const struct {
        const char* note;
        std::string key;
        std::string data;
        const char* tag;  // case 5 gives only the first 128 bits
    } cases[] = {
        {"case 1", std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2: a key shorter than the tag", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 4",
         "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13"
         "\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"case 5: truncated", std::string(20, '\x0c'), "Test With Truncation",
         "a3b6167473100ee06e0c796c2955552b"},
        {"case 6: a key longer than a block", std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"case 7: key and data longer than a block", std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string expected = c.tag;
        for (size_t part : {c.data.size() + 1, size_t{7}}) {
            std::string tag = inParts(HmacSha256(c.key.data(), c.key.size()), c.data, part);
            EXPECT_EQ(expected, tag.substr(0, expected.size()));
        }
    }
}

TEST(Sha256, SameDigestTellsEveryDifferingByte) {
    uint8_t a[kSha256Size] = {}, b[kSha256Size] = {};
    EXPECT_TRUE(sameDigest(a, b));
    for (size_t i : {size_t{0}, size_t{17}, kSha256Size - 1}) {
        SCOPED_TRACE(i);
        b[i] = 0x80;
        EXPECT_FALSE(sameDigest(a, b));
        b[i] = 0;
    }
}

}  // namespace
