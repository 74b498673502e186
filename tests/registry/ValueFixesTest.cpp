#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/RegistryLab.h"
#include "registry/ValueFixes.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;

struct DwordCase {
    const char* note;
    const char* valueName;  // as the caller names it; "@" is the default value
    bool present;
    RegValue old;
    uint32_t value;
    int result;
    const char* lastLine;  // null: nothing logged or counted
};

TEST(SetDwordValue, ProxyValueCases) {
    const DwordCase cases[] = {
        {"absent: never created", "MigrateProxy", false, {}, 1, 0, nullptr},
        {"already 1: written again silently", "MigrateProxy", true, dwordValue(1), 1, 1, nullptr},
        {"0 becomes 1", "MigrateProxy", true, dwordValue(0), 1, 1, "is set to 1."},
        {"other type, same first four bytes", "MigrateProxy", true, binaryValue({1, 0, 0, 0, 9, 9}),
         1, 1, nullptr},
        {"one byte, zero-extended, equal", "MigrateProxy", true, binaryValue({0xFF}), 255, 1,
         nullptr},
        {"two bytes, zero-extended, differing", "MigrateProxy", true, binaryValue({1, 1}), 1, 1,
         "is set to 1."},
        {"empty data counts as 0", "MigrateProxy", true, binaryValue({}), 0, 1, nullptr},
        {"empty data differs from 1", "MigrateProxy", true, binaryValue({}), 1, 1, "is set to 1."},
        {"signed decimal in the log", "MigrateProxy", true, dwordValue(0), 0xFFFFFFFF, 1,
         "is set to -1."},
        {"default value", "@", true, dwordValue(5), 1, 1, "is set to 1."},
        {"too large for the buffer", "MigrateProxy", true,
         binaryValue(std::vector<uint8_t>(1025, 0)), 1, 0, nullptr},
        {"exactly the buffer", "MigrateProxy", true, binaryValue(std::vector<uint8_t>(1024, 0)), 1,
         1, "is set to 1."},
    };
    for (const DwordCase& c : cases) {
        SCOPED_TRACE(c.note);
        std::string subKey = "Software\\" + uniqueName("RemedexProxy") + "\\Internet Settings";
        ScratchKey key(HKEY_CURRENT_USER, subKey);
        const char* name = std::string(c.valueName) == "@" ? "" : c.valueName;
        if (c.present) key.set(name, c.old);
        key.set("Neighbour", dwordValue(0));
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;

        EXPECT_EQ(c.result, setDwordValue(log.run(), ("HKEY_CURRENT_USER\\" + subKey).c_str(),
                                          c.valueName, c.value));

        Lines expected;
        if (c.lastLine) {
            expected = {std::string(c.valueName) == "@"
                            ? "The default value of the registry key"
                            : "The value \"" + std::string(c.valueName) + "\" of the registry key",
                        "\"" + subKey + "\"", c.lastLine};
        }
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(c.lastLine ? 1u : 0u, log.counters().registryEntriesFixed - before);
        RegValue now;
        if (c.result)
            EXPECT_TRUE(key.read(name, now) && now == dwordValue(c.value));
        else if (c.present)
            EXPECT_TRUE(key.read(name, now) && now == c.old);
        else
            EXPECT_FALSE(key.has(name));
        EXPECT_TRUE(key.read("Neighbour", now) && now == dwordValue(0));
    }
}

TEST(SetDwordValue, CurrentUserMeansTheCurrentHiveOnly) {
    std::string subKey = "Software\\" + uniqueName("RemedexProxy");
    ScratchKey mine(HKEY_CURRENT_USER, subKey);
    ScratchKey otherUser(HKEY_USERS, ".Default\\" + subKey);
    mine.set("MigrateProxy", dwordValue(0));
    otherUser.set("MigrateProxy", dwordValue(0));
    LogCapture log;
    EXPECT_EQ(1, setDwordValue(log.run(), ("HKCU\\" + subKey).c_str(), "MigrateProxy", 1));
    RegValue now;
    EXPECT_TRUE(mine.read("MigrateProxy", now) && now == dwordValue(1));
    EXPECT_TRUE(otherUser.read("MigrateProxy", now) && now == dwordValue(0));
    EXPECT_EQ(3u, log.lines().size());
}

TEST(SetDwordValue, UnknownRootOrMissingKey) {
    std::string subKey = "Software\\" + uniqueName("RemedexProxy");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    key.set("MigrateProxy", dwordValue(0));
    const std::string paths[] = {"hkey_current_user\\" + subKey, "Hkcu\\" + subKey,
                                 "HKEY_CURRENT_USER\\" + subKey + "\\Missing"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_EQ(0, setDwordValue(log.run(), path.c_str(), "MigrateProxy", 1));
        EXPECT_TRUE(log.lines().empty());
    }
    RegValue now;
    EXPECT_TRUE(key.read("MigrateProxy", now) && now == dwordValue(0));
}

struct StringCase {
    const char* note;
    const char* valueName;
    bool present;
    RegValue old;
    const char* text;
    int result;
    bool logged;
};

TEST(SetStringValue, SearchValueCases) {
    const StringCase cases[] = {
        {"search page address cleared", "@", true, textValue("http://search.example/find?q="), "",
         1, true},
        {"provider cleared", "Provider", true, textValue("Example Search"), "", 1, true},
        {"absent: never created", "Provider", false, {}, "", 0, false},
        {"absent default value", "@", false, {}, "", 0, false},
        {"equal in another letter case", "HostName", true, textValue("ADMINISTRATOR"),
         "Administrator", 1, false},
        {"equal, other text type", "HostName", true, textValue("administrator", REG_EXPAND_SZ),
         "Administrator", 1, false},
        {"different host name", "HostName", true, textValue("evilbox"), "Administrator", 1, true},
        {"a longer name is not equal", "HostName", true, textValue("Administrators"),
         "Administrator", 1, true},
        {"already empty", "Provider", true, textValue(""), "", 1, false},
        {"too large for the buffer", "Provider", true, textValue(std::string(1024, 'a')), "", 0,
         false},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.note);
        std::string subKey = "Software\\" + uniqueName("RemedexSearch") + "\\SearchURL";
        ScratchKey key(HKEY_CURRENT_USER, subKey);
        const char* name = std::string(c.valueName) == "@" ? "" : c.valueName;
        if (c.present) key.set(name, c.old);
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;

        EXPECT_EQ(c.result, setStringValue(log.run(), ("HKEY_CURRENT_USER\\" + subKey).c_str(),
                                           c.valueName, c.text));

        Lines expected;
        if (c.logged) {
            expected = {std::string(c.valueName) == "@"
                            ? "The default value of the registry key"
                            : "The value \"" + std::string(c.valueName) + "\" of the registry key",
                        "\"" + subKey + "\"", "is set to \"" + std::string(c.text) + "\"."};
        }
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(c.logged ? 1u : 0u, log.counters().registryEntriesFixed - before);
        RegValue now;
        if (c.result)
            EXPECT_TRUE(key.read(name, now) && now == textValue(c.text));
        else if (c.present)
            EXPECT_TRUE(key.read(name, now) && now == c.old);
        else
            EXPECT_FALSE(key.has(name));
    }
}

TEST(SetStringValue, MachineKeyWithTheShortPrefix) {
    std::string subKey = "SYSTEM\\" + uniqueName("RemedexMstcp");
    ScratchKey key(HKEY_LOCAL_MACHINE, subKey);
    key.set("HostName", textValue("evilbox"));
    LogCapture log;
    EXPECT_EQ(1,
              setStringValue(log.run(), ("HKLM\\" + subKey).c_str(), "HostName", "Administrator"));
    EXPECT_EQ((Lines{"The value \"HostName\" of the registry key", "\"" + subKey + "\"",
                     "is set to \"Administrator\"."}),
              log.lines());
}

}  // namespace

namespace {

RegValue textValue(const std::string& text) {
    return RegValue{REG_SZ, std::vector<uint8_t>(text.begin(), text.end() + 1)};
}

// With a quarantine, the old value goes there first under the key's full path;
// when it cannot, the value keeps its old data and the line says so.
TEST(SetStringValue, TheOldValueIsKeptFirstOrLeftAsItWas) {
    for (bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "kept" : "not kept");
        std::string subKey = "Software\\" + uniqueName("RemedexKeep");
        ScratchKey key(HKEY_CURRENT_USER, subKey);
        key.set("SearchURL", textValue("http://evil.example/"));
        TempFolder store;
        LogCapture log;
        log.run().quarantine.open(usable ? store.file("q") : store.file("missing\\q"), 0);
        setStringValue(log.run(), ("HKCU\\" + subKey).c_str(), "SearchURL", "");
        RegValue now;
        ASSERT_TRUE(key.read("SearchURL", now));
        EXPECT_EQ(usable ? textValue("") : textValue("http://evil.example/"), now);
        EXPECT_EQ(usable ? 1u : 0u, log.run().quarantine.kept());
        if (!usable) {
            EXPECT_EQ(
                Lines{"The registry value \"SearchURL\" in the key \"HKEY_CURRENT_USER\\" + subKey +
                      "\" was left as it was: it could not be kept in the quarantine."},
                log.lines());
        }
    }
}

}  // namespace
