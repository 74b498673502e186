#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/DataFix.h"
#include "registry/RegistryLab.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct DataCase {
    const char* note;
    uint32_t mode;
    const char* valueName;
    RegValue old;
    DWORD valueType;
    Bytes match;
    bool fixed;
};

TEST(ApplyDataFix, KindsOfTest) {
    const RegValue address = binaryValue(bytes("http://www.Evil.example/"));
    std::string large(3000, 'a');
    large += "marker";
    const DataCase cases[] = {
        {"1 contains", 1, "Data", address, REG_BINARY, bytes("Evil"), true},
        {"1 contains, case differs", 1, "Data", address, REG_BINARY, bytes("EVIL"), false},
        {"1 contains, case ignored", 0x101, "Data", address, REG_BINARY, bytes("EVIL"), true},
        {"1 does not contain", 1, "Data", address, REG_BINARY, bytes("good"), false},
        {"1 empty pattern occurs at the start", 1, "Data", address, REG_BINARY, {}, true},
        {"1 pattern longer than the data", 1, "Data", binaryValue(bytes("Ev")), REG_BINARY,
         bytes("Evil"), false},
        {"1 pattern at the very end", 1, "Data", address, REG_BINARY, bytes("example/"), true},
        {"1 data larger than any fixed buffer", 1, "Data", binaryValue(bytes(large)), REG_BINARY,
         bytes("marker"), true},
        {"2 equals", 2, "Data", binaryValue(bytes("abc")), REG_BINARY, bytes("abc"), true},
        {"2 longer data is not equal", 2, "Data", binaryValue(bytes("abcd")), REG_BINARY,
         bytes("abc"), false},
        {"2 case differs", 2, "Data", binaryValue(bytes("abc")), REG_BINARY, bytes("ABC"), false},
        {"2 case ignored", 0x102, "Data", binaryValue(bytes("abc")), REG_BINARY, bytes("ABC"),
         true},
        {"3 lacks", 3, "Data", address, REG_BINARY, bytes("good"), true},
        {"3 contained", 3, "Data", address, REG_BINARY, bytes("Evil"), false},
        {"3 data shorter than the pattern", 3, "Data", binaryValue(bytes("ab")), REG_BINARY,
         bytes("abc"), true},
        {"3 lacks only with case", 3, "Data", address, REG_BINARY, bytes("EVIL"), true},
        {"3 contained when case is ignored", 0x103, "Data", address, REG_BINARY, bytes("EVIL"),
         false},
        {"4 differs", 4, "Data", binaryValue(bytes("abc")), REG_BINARY, bytes("abd"), true},
        {"4 same", 4, "Data", binaryValue(bytes("abc")), REG_BINARY, bytes("abc"), false},
        {"4 same when case is ignored", 0x104, "Data", binaryValue(bytes("abc")), REG_BINARY,
         bytes("ABC"), false},
        {"kind 0 does nothing", 0, "Data", address, REG_BINARY, bytes("Evil"), false},
        {"kind 5 does nothing", 5, "Data", address, REG_BINARY, bytes("Evil"), false},
        {"case bit alone does nothing", 0x100, "Data", address, REG_BINARY, bytes("Evil"), false},
        {"type must match", 1, "Data", address, REG_SZ, bytes("Evil"), false},
        {"text value", 1, "Data", textValue("http://www.Evil.example/"), REG_SZ, bytes("Evil"),
         true},
        {"default value", 1, "@", address, REG_BINARY, bytes("Evil"), true},
        {"missing value", 4, "Absent", address, REG_BINARY, bytes("Evil"), false},
    };
    // With its ending zero: the 95 family stores a text value that way whatever length is given.
    const Bytes replacement = bytes(std::string("http://home.example/", 21));
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.note);
        std::string subKey = "Software\\" + uniqueName("RemedexData");
        ScratchKey key(HKEY_CURRENT_USER, subKey);
        bool defaultValue = std::string(c.valueName) == "@";
        const char* name = defaultValue ? "" : "Data";
        key.set(name, c.old);
        std::string keyPath = "HKCU\\" + subKey;
        RegistryDataFix fix = {c.mode,
                               keyPath.c_str(),
                               c.valueName,
                               c.valueType,
                               c.match.data(),
                               static_cast<uint32_t>(c.match.size()),
                               replacement.data(),
                               static_cast<uint32_t>(replacement.size())};
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;

        EXPECT_EQ(c.fixed ? 1 : 0, applyDataFix(log.run(), fix));

        std::vector<std::string> expected;
        if (c.fixed)
            expected = {"\"" + keyPath + "\":" + (defaultValue ? "(Default)" : c.valueName) +
                        " was fixed"};
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(c.fixed ? 1u : 0u, log.counters().registryEntriesFixed - before);
        RegValue now;
        ASSERT_TRUE(key.read(name, now));
        if (c.fixed)
            EXPECT_EQ((RegValue{c.valueType, replacement}), now);
        else
            EXPECT_EQ(c.old, now);
        EXPECT_FALSE(key.has("Absent"));
    }
}

TEST(ApplyDataFix, UnknownRootOrMissingKey) {
    const Bytes match = bytes("x");
    for (const char* path : {"hkcu\\Software\\Anything", "HKCU\\Software\\RemedexNoSuchKey"}) {
        SCOPED_TRACE(path);
        RegistryDataFix fix = {4, path, "Data", REG_BINARY, match.data(), 1, match.data(), 1};
        LogCapture log;
        EXPECT_EQ(0, applyDataFix(log.run(), fix));
        EXPECT_TRUE(log.lines().empty());
    }
}

}  // namespace
