#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "run/QuarantineItem.h"
#include "run/QuarantineSamples.h"

namespace {

ItemCheck check(const std::vector<uint8_t>& bytes, const uint8_t (&key)[kItemKeySize] = kSampleKey,
                const std::string& computer = kSampleComputer) {
    QuarantineItem out;
    return decodeItem(bytes.data(), bytes.size(), key, computer, out);
}

TEST(QuarantineItem, EachKindComesBackWhole) {
    for (const QuarantineItem& item : sampleItems()) {
        SCOPED_TRACE(item.origin);
        std::vector<uint8_t> bytes = encodeItem(item, kSampleKey);
        ASSERT_FALSE(bytes.empty());
        QuarantineItem out;
        ASSERT_EQ(ItemCheck::Good,
                  decodeItem(bytes.data(), bytes.size(), kSampleKey, "labpc", out));
        EXPECT_TRUE(sameItem(item, out));
    }
}

// The stored bytes are not the original's: no window of the content survives.
TEST(QuarantineItem, TheContentIsNotStoredAsItIs) {
    const QuarantineItem file = sampleItems()[0];
    std::vector<uint8_t> bytes = encodeItem(file, kSampleKey);
    const std::vector<uint8_t> window(file.content.begin(), file.content.begin() + 16);
    EXPECT_EQ(bytes.end(), std::search(bytes.begin(), bytes.end(), window.begin(), window.end()));
    EXPECT_NE('M', bytes[0]);
}

// Wherever a byte changes, the item is refused, and for the reason of the part
// it fell in.
TEST(QuarantineItem, OneChangedByteAnywhereIsRefused) {
    const QuarantineItem file = sampleItems()[0];
    const std::vector<uint8_t> good = encodeItem(file, kSampleKey);
    const size_t computerAt = kItemHeaderSize;
    const size_t contentAt =
        computerAt + file.computer.size() + file.origin.size() + file.name.size();
    const size_t tagAt = good.size() - kItemTagSize;
    for (size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> changed = good;
        changed[at] ^= 0x01;
        ItemCheck result = check(changed);
        ASSERT_NE(ItemCheck::Good, result);
        if (at >= contentAt && at < tagAt) {
            EXPECT_EQ(ItemCheck::Damaged, result);
        }
        if (at >= computerAt && at < computerAt + file.computer.size()) {
            EXPECT_EQ(ItemCheck::OtherComputer, result);
        }
        if (at >= tagAt) {
            EXPECT_EQ(ItemCheck::NotAuthentic, result);
        }
    }
}

TEST(QuarantineItem, CutShortAtAnyLengthIsDamaged) {
    const std::vector<uint8_t> good = encodeItem(sampleItems()[1], kSampleKey);
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(ItemCheck::Damaged,
                  check(std::vector<uint8_t>(good.begin(), good.begin() + length)));
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(ItemCheck::Damaged, check(longer));
}

TEST(QuarantineItem, WhoWroteItDecides) {
    const QuarantineItem value = sampleItems()[1];
    const std::vector<uint8_t> bytes = encodeItem(value, kSampleKey);
    uint8_t otherKey[kItemKeySize];
    std::copy(std::begin(kSampleKey), std::end(kSampleKey), otherKey);
    otherKey[kItemKeySize - 1] ^= 0x80;
    QuarantineItem untouched;
    untouched.origin = "left alone";
    const struct {
        const char* note;
        const uint8_t (&key)[kItemKeySize];
        const char* computer;
        ItemCheck expected;
    } cases[] = {
        {"this machine, its secret", kSampleKey, kSampleComputer, ItemCheck::Good},
        {"its name in other letter case", kSampleKey, "LabPc", ItemCheck::Good},
        {"another secret", otherKey, kSampleComputer, ItemCheck::NotAuthentic},
        {"another machine", kSampleKey, "LABPC2", ItemCheck::OtherComputer},
        {"another machine with another secret", otherKey, "OTHER", ItemCheck::OtherComputer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        QuarantineItem out = untouched;
        EXPECT_EQ(c.expected, decodeItem(bytes.data(), bytes.size(), c.key, c.computer, out));
        if (c.expected != ItemCheck::Good) {
            EXPECT_TRUE(sameItem(untouched, out));
        }
    }
}

TEST(QuarantineItem, FieldsBeyondTheFormatAreNotEncoded) {
    const struct {
        const char* note;
        std::string computer;
        std::string origin;
        std::string name;
        bool encoded;
    } cases[] = {
        {"the longest fields", std::string(255, 'C'), std::string(32767, 'o'),
         std::string(16383, 'n'), true},
        {"no computer", "", "C:\\x", "", false},
        {"a computer name too long", std::string(256, 'C'), "C:\\x", "", false},
        {"no origin", "LABPC", "", "", false},
        {"an origin too long", "LABPC", std::string(32768, 'o'), "", false},
        {"a name too long", "LABPC", "HKEY_LOCAL_MACHINE", std::string(16384, 'n'), false},
        {"a zero in the origin", "LABPC", std::string("C:\\a\0b", 6), "", false},
        {"a zero in the name", "LABPC", "HKEY_LOCAL_MACHINE", std::string("a\0", 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        QuarantineItem item;
        item.kind = ItemKind::RegistryValue;
        item.computer = c.computer;
        item.origin = c.origin;
        item.name = c.name;
        std::vector<uint8_t> bytes = encodeItem(item, kSampleKey);
        EXPECT_EQ(c.encoded, !bytes.empty());
        if (c.encoded) {
            EXPECT_EQ(ItemCheck::Good, check(bytes, kSampleKey, c.computer));
        }
    }
}

}  // namespace
