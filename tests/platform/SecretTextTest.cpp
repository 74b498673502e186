// What a secret leaves behind in its own storage once it is no longer held:
// each object is built in a buffer of the test's, so the bytes can be read
// after it is cleared, moved from, replaced or destroyed.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/SecretText.h"

namespace {

static_assert(!std::is_copy_constructible_v<SecretText> && !std::is_copy_assignable_v<SecretText>,
              "a copy would be one more place to wipe");

const char kSecret[] = "letmein-secret";

// The storage's bytes from `from` on that are not zero, as offsets. Read as
// volatile: once an object is destroyed the compiler may take its bytes for
// undefined and skip an ordinary read.
template <size_t Size>
std::string leftovers(const unsigned char (&storage)[Size], size_t from = 0) {
    const volatile unsigned char* bytes = storage;
    std::string offsets;
    for (size_t i = from; i < Size; ++i)
        if (bytes[i] != 0) offsets += std::to_string(i) + " ";
    return offsets;
}

TEST(SecretText, NothingIsLeftWhereItWas) {
    enum class Then { Destroy, KeepsNothing, GaveItAway };
    struct Row {
        const char* note;
        // Ends the secret's use in `held`; `other` is a second object to use.
        void (*end)(SecretText* held, SecretText& other);
        Then then;
        size_t keptBytes;  // bytes at the start that may still hold a text
    } const rows[] = {
        {"destroyed", [](SecretText* held, SecretText&) { held->~SecretText(); }, Then::Destroy, 0},
        {"cleared", [](SecretText* held, SecretText&) { held->clear(); }, Then::KeepsNothing, 0},
        {"moved into another",
         [](SecretText* held, SecretText& other) { other = std::move(*held); }, Then::GaveItAway,
         0},
        {"moved into a new one",
         [](SecretText* held, SecretText& other) {
             SecretText taken(std::move(*held));
             other = std::move(taken);
         },
         Then::GaveItAway, 0},
        {"replaced by a shorter text", [](SecretText* held, SecretText&) { held->assign("ab"); },
         Then::KeepsNothing, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        alignas(SecretText) unsigned char storage[sizeof(SecretText)] = {};
        auto* held = new (storage) SecretText(kSecret);
        ASSERT_STREQ(kSecret, held->c_str());
        SecretText other;
        row.end(held, other);
        EXPECT_EQ("", leftovers(storage, row.keptBytes));
        if (row.then == Then::GaveItAway) {
            EXPECT_STREQ(kSecret, other.c_str());
        }
        if (row.then != Then::Destroy) held->~SecretText();
    }
}

TEST(SecretText, KeepsAtMostItsCapacity) {
    struct Row {
        const char* note;
        std::string given;
        std::string kept;
    } const rows[] = {
        {"empty", "", ""},
        {"up to a zero", std::string("ab\0cd", 5), "ab"},
        {"exactly the capacity", std::string(SecretText::kCapacity, 'x'),
         std::string(SecretText::kCapacity, 'x')},
        {"one past the capacity", std::string(SecretText::kCapacity + 1, 'y'),
         std::string(SecretText::kCapacity, 'y')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        SecretText secret;
        secret.assign(kSecret);
        secret.assign(row.given.data(), row.given.size());
        EXPECT_EQ(row.kept, secret.c_str());
        EXPECT_EQ(row.kept.size(), secret.size());
        EXPECT_EQ(row.kept.empty(), secret.empty());
    }
}

TEST(WipedBytes, NothingIsLeftOnceDestroyed) {
    using Block = WipedBytes<64>;
    alignas(Block) unsigned char storage[sizeof(Block)] = {};
    auto* block = new (storage) Block;
    memcpy(block->bytes, kSecret, sizeof(kSecret));
    block->~Block();
    EXPECT_EQ("", leftovers(storage));
}

}  // namespace
