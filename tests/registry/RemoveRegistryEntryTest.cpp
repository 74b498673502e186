#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "registry/RegistryLab.h"
#include "registry/RemoveRegistryEntry.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kThreeValues[] = {"Alpha", "Beta", "Gamma"};

// A key under `root` holding a default value and three named values.
void fillKey(const ScratchKey& key, bool withDefault) {
    if (withDefault) key.set("", textValue("default data"));
    for (const char* name : kThreeValues) key.set(name, textValue(std::string("data of ") + name));
}

std::vector<std::string> remainingValues(const ScratchKey& key) {
    std::vector<std::string> names;
    if (key.has("")) names.push_back("(default)");
    for (const char* name : kThreeValues)
        if (key.has(name)) names.push_back(name);
    return names;
}

struct RootCase {
    const char* note;
    HKEY root;
    const char* base;    // where the test key is made under root
    const char* prefix;  // how the caller names root
    const char* valueName;
    const char* firstLine;  // null: nothing may change or be logged
    std::vector<std::string> remaining;
};

// One root key, used once: machine, classes and users hives named with every prefix.
TEST(RemoveRegistryEntry, RootsAndValueNames) {
    const std::vector<std::string> all = {"(default)", "Alpha", "Beta", "Gamma"};
    const std::vector<std::string> noBeta = {"(default)", "Alpha", "Gamma"};
    const std::vector<std::string> named = {"Alpha", "Beta", "Gamma"};
    const RootCase cases[] = {
        {"long machine prefix", HKEY_LOCAL_MACHINE, "Software", "HKEY_LOCAL_MACHINE\\", "Beta",
         "Deleted the value \"Beta\" from the registry key", noBeta},
        {"short machine prefix", HKEY_LOCAL_MACHINE, "Software", "HKLM\\", "Beta",
         "Deleted the value \"Beta\" from the registry key", noBeta},
        {"lower-case prefix matches no root", HKEY_LOCAL_MACHINE, "Software",
         "hkey_local_machine\\", "Beta", nullptr, all},
        {"mixed-case short prefix matches no root", HKEY_LOCAL_MACHINE, "Software", "Hklm\\",
         "Beta", nullptr, all},
        {"classes root", HKEY_CLASSES_ROOT, "", "HKEY_CLASSES_ROOT\\", "Beta",
         "Deleted the value \"Beta\" from the registry key", noBeta},
        {"short classes prefix",
         HKEY_CLASSES_ROOT,
         "",
         "HKCR\\",
         "Gamma",
         "Deleted the value \"Gamma\" from the registry key",
         {"(default)", "Alpha", "Beta"}},
        {"users hive named directly",
         HKEY_USERS,
         ".Default\\Software",
         "HKEY_USERS\\",
         "Alpha",
         "Deleted the value \"Alpha\" from the registry key",
         {"(default)", "Beta", "Gamma"}},
        {"short users prefix", HKEY_USERS, ".Default\\Software", "HKU\\", "Beta",
         "Deleted the value \"Beta\" from the registry key", noBeta},
        {"@ is the default value", HKEY_LOCAL_MACHINE, "Software", "HKLM\\", "@",
         "Reset the default value of the registry key", named},
        {"value names ignore case, as the registry does", HKEY_LOCAL_MACHINE, "Software", "HKLM\\",
         "beta", "Deleted the value \"beta\" from the registry key", noBeta},
        {"missing value", HKEY_LOCAL_MACHINE, "Software", "HKLM\\", "Delta", nullptr, all},
        {"an at sign inside a name is a name", HKEY_LOCAL_MACHINE, "Software", "HKLM\\", "@@",
         nullptr, all},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.note);
        std::string name = uniqueName("RemedexEntry");
        std::string path = c.base[0] ? std::string(c.base) + "\\" + name : name;
        ScratchKey key(c.root, path);
        fillKey(key, true);
        std::string keyPath = c.prefix + path;
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;

        removeRegistryEntry(log.run(), keyPath.c_str(), c.valueName);

        Lines expected;
        if (c.firstLine) expected = {c.firstLine, "\"" + keyPath + "\"."};
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(c.firstLine ? 1u : 0u, log.counters().registryEntriesFixed - before);
        EXPECT_EQ(c.remaining, remainingValues(key));
    }
}

TEST(RemoveRegistryEntry, DefaultValueThatDoesNotExistIsNotReported) {
    ScratchKey key(HKEY_LOCAL_MACHINE, "Software\\" + uniqueName("RemedexNoDefault"));
    fillKey(key, false);
    LogCapture log;
    uint32_t before = log.counters().registryEntriesFixed;
    removeRegistryEntry(log.run(), ("HKEY_LOCAL_MACHINE\\" + key.path()).c_str(), "@");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(0u, log.counters().registryEntriesFixed - before);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Gamma"}), remainingValues(key));
}

// A name longer than the working buffer is never cut short into the name of
// some other value.
TEST(RemoveRegistryEntry, OverlongValueNameIsNotCutShort) {
    ScratchKey key(HKEY_LOCAL_MACHINE, "Software\\" + uniqueName("RemedexLongName"));
    const std::string longName(1100, 'n');
    const std::string cutName(1023, 'n');
    key.set(longName.c_str(), dwordValue(1));
    key.set(cutName.c_str(), dwordValue(2));
    ASSERT_TRUE(key.has(longName.c_str()));
    LogCapture log;
    removeRegistryEntry(log.run(), ("HKLM\\" + key.path()).c_str(), longName.c_str());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(key.has(cutName.c_str()));
    EXPECT_TRUE(key.has(longName.c_str()));
}

TEST(RemoveRegistryEntry, AllValuesInCapitalsRemovesTheFirstValueOnePerCall) {
    ScratchKey key(HKEY_LOCAL_MACHINE, "Software\\" + uniqueName("RemedexAllValues"));
    fillKey(key, false);
    std::string keyPath = "HKEY_LOCAL_MACHINE\\" + key.path();
    std::vector<std::string> remaining = remainingValues(key);
    for (int call = 1; call <= 4; ++call) {
        SCOPED_TRACE(call);
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;
        removeRegistryEntry(log.run(), keyPath.c_str(), "ALLVALUES");
        std::vector<std::string> now = remainingValues(key);
        if (call == 4) {
            // The key holds no value any more: nothing to remove, nothing to say.
            EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(0u, log.counters().registryEntriesFixed - before);
            continue;
        }
        ASSERT_EQ(remaining.size() - 1, now.size());
        std::string removed;
        for (const std::string& name : remaining)
            if (std::find(now.begin(), now.end(), name) == now.end()) removed = name;
        EXPECT_EQ((Lines{"Deleted the value \"" + removed + "\" from the registry key",
                         "\"" + keyPath + "\"."}),
                  log.lines());
        EXPECT_EQ(1u, log.counters().registryEntriesFixed - before);
        remaining = now;
    }
}

TEST(RemoveRegistryEntry, EmptyValueNameDeletesTheKey) {
    std::string top = "Software\\" + uniqueName("RemedexKeyParent");
    ScratchKey parent(HKEY_LOCAL_MACHINE, top);
    ScratchKey child(HKEY_LOCAL_MACHINE, top + "\\Leaf");
    fillKey(child, true);
    std::string keyPath = "HKLM\\" + child.path();
    LogCapture log;
    uint32_t before = log.counters().registryEntriesFixed;
    {
        removeRegistryEntry(log.run(), keyPath.c_str(), "");
        EXPECT_EQ((Lines{"Deleted the registry key", "\"" + keyPath + "\"."}), log.lines());
    }
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, child.path()));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, parent.path()));
    {
        // Gone already: the second attempt fails silently.
        LogCapture log;
        removeRegistryEntry(log.run(), keyPath.c_str(), "");
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(1u, log.counters().registryEntriesFixed - before);
}

TEST(RemoveRegistryEntry, MissingKeyOrUnknownRootDoesNothing) {
    const char* const paths[] = {
        "HKEY_LOCAL_MACHINE\\Software\\RemedexNoSuchKey\\Deeper",
        "HKCU\\Software\\RemedexNoSuchKey",
        "HKEY_PERFORMANCE_DATA\\Software",
        "Software\\Microsoft",
        "",
    };
    for (const char* path : paths) {
        for (const char* value : {"", "@", "allvalues", "Value"}) {
            SCOPED_TRACE(std::string(path) + " / " + value);
            LogCapture log;
            uint32_t before = log.counters().registryEntriesFixed;
            removeRegistryEntry(log.run(), path, value);
            EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(0u, log.counters().registryEntriesFixed - before);
        }
    }
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft"));
}

// The test key made under every hive of HKEY_USERS (or only some of them).
class PerUserKeys {
public:
    PerUserKeys(const std::string& subKey, bool (*wanted)(const std::string& hive)) {
        for (const std::string& hive : subKeyNames(HKEY_USERS, "")) {
            if (!wanted(hive)) continue;
            hives.push_back(hive);
            keys.emplace_back(new ScratchKey(HKEY_USERS, hive + "\\" + subKey));
            fillKey(*keys.back(), true);
        }
    }
    std::vector<std::string> hives;
    std::vector<std::unique_ptr<ScratchKey>> keys;
};

bool everyHive(const std::string&) { return true; }
bool defaultHiveOnly(const std::string& hive) { return hive == ".Default"; }

struct PerUserCase {
    const char* note;
    const char* prefix;
    const char* valueName;
    bool (*wanted)(const std::string&);
    const char* firstLine;  // null: "allvalues", named by what was found
};

TEST(RemoveRegistryEntry, CurrentUserPathsVisitEveryUserHive) {
    ASSERT_GE(subKeyNames(HKEY_USERS, "").size(), 2u);
    const PerUserCase cases[] = {
        {"long prefix, named value", "HKEY_CURRENT_USER\\", "Beta", everyHive,
         "Deleted the value \"Beta\" from the registry key"},
        {"short prefix, default value", "HKCU\\", "@", everyHive,
         "Reset the default value of the registry key"},
        {"the key itself", "HKCU\\", "", everyHive, "Deleted the registry key"},
        {"only the default user's hive holds the key", "HKEY_CURRENT_USER\\", "Gamma",
         defaultHiveOnly, "Deleted the value \"Gamma\" from the registry key"},
        {"allvalues per hive", "HKCU\\", "AllValues", everyHive, nullptr},
    };
    for (const PerUserCase& c : cases) {
        SCOPED_TRACE(c.note);
        std::string subKey = "Software\\" + uniqueName("RemedexPerUser");
        PerUserKeys planted(subKey, c.wanted);
        ASSERT_FALSE(planted.hives.empty());
        std::vector<std::vector<std::string>> before;
        for (const auto& key : planted.keys) before.push_back(remainingValues(*key));
        LogCapture log;

        removeRegistryEntry(log.run(), (c.prefix + subKey).c_str(), c.valueName);

        Lines expected;
        for (size_t i = 0; i < planted.hives.size(); ++i) {
            const ScratchKey& key = *planted.keys[i];
            std::string first = c.firstLine ? c.firstLine : "";
            if (!c.firstLine) {
                std::vector<std::string> now = remainingValues(key);
                ASSERT_EQ(before[i].size() - 1, now.size());
                for (const std::string& name : before[i]) {
                    if (std::find(now.begin(), now.end(), name) != now.end()) continue;
                    first = name == "(default)"
                                ? "Reset the default value of the registry key"
                                : "Deleted the value \"" + name + "\" from the registry key";
                }
            }
            expected.push_back(first);
            expected.push_back("\"HKEY_USERS\\" + planted.hives[i] + "\\" + subKey + "\".");
            if (c.valueName[0] == '\0') {
                EXPECT_FALSE(keyExists(HKEY_USERS, key.path()));
            }
        }
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(planted.hives.size(), log.counters().registryEntriesFixed);
    }
}

}  // namespace
