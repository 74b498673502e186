#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/RegistryTree.h"

namespace {

bool sameTree(const RegistryTree& a, const RegistryTree& b) {
    if (a.name != b.name || a.values.size() != b.values.size() ||
        a.subkeys.size() != b.subkeys.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
            a.values[i].data != b.values[i].data)
            return false;
    for (size_t i = 0; i < a.subkeys.size(); ++i)
        if (!sameTree(a.subkeys[i], b.subkeys[i])) return false;
    return true;
}

// A chain of `depth` subkeys below the top key.
RegistryTree chain(size_t depth) {
    RegistryTree top;
    RegistryTree* at = &top;
    for (size_t i = 0; i < depth; ++i) {
        at->subkeys.resize(1);
        at = &at->subkeys[0];
        at->name = "Level " + std::to_string(i + 1);
    }
    at->values = {{"deepest", 4, {1, 2, 3, 4}}};
    return top;
}

RegistryTree sampleTree() {
    RegistryTree tree;
    tree.name = "Drevok";
    tree.values = {{"", 1, {'x', 0}},
                   {"Binary \xe9", 3, std::vector<uint8_t>(300, 0xAB)},
                   {std::string(16383, 'v'), 7, {}}};
    RegistryTree first;
    first.name = std::string(255, 'k');
    RegistryTree second;
    second.name = "Second";
    second.subkeys = {first};
    tree.subkeys = {first, second};
    return tree;
}

TEST(RegistryTree, ComesBackWhole) {
    const struct {
        const char* note;
        RegistryTree tree;
    } cases[] = {
        {"values and subkeys, the longest names", sampleTree()},
        {"an empty key", RegistryTree()},
        {"the deepest tree", chain(kMaxTreeDepth)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(encodeRegistryTree(c.tree, bytes));
        RegistryTree out;
        ASSERT_TRUE(decodeRegistryTree(bytes.data(), bytes.size(), out));
        EXPECT_TRUE(sameTree(c.tree, out));
    }
}

TEST(RegistryTree, TreesBeyondTheBoundsAreNotEncoded) {
    RegistryTree unnamed = sampleTree();
    unnamed.subkeys[1].name.clear();
    RegistryTree longName = sampleTree();
    longName.subkeys[0].name += 'k';
    RegistryTree longValue = sampleTree();
    longValue.values[2].name += 'v';
    RegistryTree zero = sampleTree();
    zero.values[0].name = std::string("a\0b", 3);
    const struct {
        const char* note;
        RegistryTree tree;
    } cases[] = {
        {"one level too deep", chain(kMaxTreeDepth + 1)},
        {"a subkey without a name", unnamed},
        {"a key name too long", longName},
        {"a value name too long", longValue},
        {"a zero in a name", zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<uint8_t> bytes = {9};
        EXPECT_FALSE(encodeRegistryTree(c.tree, bytes));
        EXPECT_EQ(std::vector<uint8_t>{9}, bytes);
    }
}

TEST(RegistryTree, CutShortOrFollowedByMoreIsRefused) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(encodeRegistryTree(sampleTree(), good));
    RegistryTree out;
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_FALSE(decodeRegistryTree(good.data(), length, out));
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decodeRegistryTree(longer.data(), longer.size(), out));
}

// A chain one level deeper than the encoder writes, by hand: each key a name
// ("" for the top key, "L" below it), no values and one subkey but the last.
TEST(RegistryTree, TheDecoderRefusesATreeTooDeep) {
    std::vector<uint8_t> deep;
    for (size_t level = 0; level <= kMaxTreeDepth + 1; ++level) {
        const std::string name = level == 0 ? "" : "L";
        const uint8_t subkeys = level <= kMaxTreeDepth ? 1 : 0;
        const uint8_t header[2] = {static_cast<uint8_t>(name.size()), 0};
        const uint8_t counts[8] = {0, 0, 0, 0, subkeys, 0, 0, 0};
        deep.insert(deep.end(), header, header + 2);
        deep.insert(deep.end(), name.begin(), name.end());
        deep.insert(deep.end(), counts, counts + 8);
    }
    RegistryTree out;
    EXPECT_FALSE(decodeRegistryTree(deep.data(), deep.size(), out));
    // Without its last key (11 bytes), and its parent then without a subkey.
    std::vector<uint8_t> allowed(deep.begin(), deep.end() - 11);
    allowed[allowed.size() - 4] = 0;
    ASSERT_TRUE(decodeRegistryTree(allowed.data(), allowed.size(), out));
    size_t depth = 0;
    for (const RegistryTree* at = &out; !at->subkeys.empty(); at = &at->subkeys[0]) ++depth;
    EXPECT_EQ(kMaxTreeDepth, depth);
}

}  // namespace
