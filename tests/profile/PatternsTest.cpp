#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"

namespace {

uint8_t stored(uint8_t plain) { return static_cast<uint8_t>(plain + kEncodingOffset); }

TEST(ComparePattern, MatchesTheStoredFormByteForByte) {
    const uint8_t examined[] = {0x10, 0x20, 0x30};
    const uint8_t pattern[] = {stored(0x10), stored(0x20), stored(0x30)};
    const uint8_t wrong[] = {stored(0x10), stored(0x21), stored(0x30)};
    const uint8_t wild[] = {kWildcard, stored(0x20), kWildcard};
    EXPECT_TRUE(comparePattern(examined, pattern, 3));
    EXPECT_FALSE(comparePattern(examined, wrong, 3));
    EXPECT_TRUE(comparePattern(examined, wrong, 1)) << "only the first count bytes count";
    EXPECT_TRUE(comparePattern(examined, wild, 3));
    EXPECT_TRUE(comparePattern(examined, wrong, 0)) << "a count of 0 always matches";
}

struct FindCase {
    const char* note;
    std::vector<uint8_t> examined;
    std::vector<uint8_t> pattern;  // stored form
    int expected;                  // position, or -1
};

TEST(FindPattern, Cases) {
    const uint8_t anchorOfWildcard = static_cast<uint8_t>(kWildcard - kEncodingOffset);
    const FindCase cases[] = {
        {"length 1 matches at the first anchor", {1, 7, 7}, {stored(7)}, 1},
        {"match at the very start", {5, 6, 9}, {stored(5), stored(6)}, 0},
        {"match ending at the last byte", {1, 2, 5, 6}, {stored(5), stored(6)}, 2},
        {"match that would run past the end", {1, 2, 3, 5}, {stored(5), stored(6)}, -1},
        {"false anchor before the match", {5, 0, 5, 6}, {stored(5), stored(6)}, 2},
        {"wildcard after the anchor matches anything",
         {5, 0xAB, 6},
         {stored(5), kWildcard, stored(6)},
         0},
        {"wildcard as anchor is searched literally",
         {9, anchorOfWildcard, 4},
         {kWildcard, stored(4)},
         1},
        {"wildcard as anchor needs its literal byte", {9, 8, 4}, {kWildcard, stored(4)}, -1},
        {"nothing available", {}, {stored(1)}, -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.note);
        const uint8_t* found = findPattern(c.examined.data(), c.pattern.data(),
                                           static_cast<uint32_t>(c.examined.size()),
                                           static_cast<uint32_t>(c.pattern.size()));
        int position = found ? static_cast<int>(found - c.examined.data()) : -1;
        EXPECT_EQ(c.expected, position);
    }
}

TEST(DrevokProfile, PatternsDecodeToTheirPlainBytesAndHoldNoWildcard) {
    const ThreatProfile& p = drevokProfile;
    ASSERT_EQ(3, p.fileSignatures.groupCount);
    const FileSignatureEntry& g1 = p.fileSignatures.groups[0].entries[0];
    const FileSignatureEntry& g2 = p.fileSignatures.groups[1].entries[0];
    const FileSignatureEntry& g3 = p.fileSignatures.groups[2].entries[0];
    const ProcessSignatureEntry& process = p.processSignature.groups[0].entries[0];
    EXPECT_EQ(0, std::memcmp(g1.pattern, g2.pattern, kPatternRoom));
    EXPECT_EQ(0, std::memcmp(g3.pattern, process.pattern, kPatternRoom));
    EXPECT_EQ(stored(0xFA), g1.pattern[0]);
    EXPECT_EQ(stored(0x53), g1.pattern[63]);
    EXPECT_EQ(stored(0xF6), process.pattern[0]);
    EXPECT_EQ(stored(0xDA), process.pattern[104]);
    for (uint32_t i = 0; i < 64; ++i) EXPECT_NE(kWildcard, g1.pattern[i]) << i;
    for (uint32_t i = 0; i < 105; ++i) EXPECT_NE(kWildcard, process.pattern[i]) << i;
    for (const FileSignatureGroup* g = p.fileSignatures.groups; g != p.fileSignatures.groups + 2;
         ++g)
        EXPECT_EQ(g->minFileSize, g->entries[0].offset + g->entries[0].windowLength);
}

}  // namespace
