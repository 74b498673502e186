#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformInfo.h"
#include "registry/ProfileHives.h"
#include "registry/RemoveRegistryEntry.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

// Under Wine, RegUnLoadKeyA does not write a loaded hive back to its file, so
// a removal in an unloaded user's hive cannot be seen by loading the file
// again. The evidence is the log: its lines are written only after the removal
// succeeded while the hive was loaded.

namespace {

using Lines = std::vector<std::string>;

// "C:\..." as "%SystemDrive%\...", so that the entry needs expanding.
std::string withEnvironment(const std::string& path) { return "%SystemDrive%" + path.substr(2); }

struct ProfileCase {
    const char* note;
    NamedValues values;
    const char* valueName;
    const char* firstLine;  // null: nothing removed, nothing logged
    bool expandable;
};

TEST(ProfilePass, FixesTheHivesOfUsersWhoAreNotLoggedOn) {
    if (!platformInfo.isNT) GTEST_SKIP() << "no profile pass on the 95 family";
    const NamedValues three = {
        {"", textValue("search page")}, {"Target", textValue("evil")}, {"Other", dwordValue(7)}};
    const ProfileCase cases[] = {
        {"named value", three, "Target", "Deleted the value \"Target\" from the registry key",
         false},
        {"named value, path with an environment reference", three, "Target",
         "Deleted the value \"Target\" from the registry key", true},
        {"default value", three, "@", "Reset the default value of the registry key", false},
        {"the key itself", three, "", "Deleted the registry key", false},
        {"missing value", three, "Absent", nullptr, false},
        {"allvalues is not expanded in these hives", three, "allvalues", nullptr, false},
        {"allvalues names a value of that name",
         {{"allvalues", dwordValue(1)}},
         "allvalues",
         "Deleted the value \"allvalues\" from the registry key",
         false},
    };
    ASSERT_TRUE(setTestPrivilege("SeRestorePrivilege", false));
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.note);
        TempFolder folder;
        std::string subKey = "Software\\" + uniqueName("RemedexProbe");
        ASSERT_TRUE(saveHive(folder.file("ntuser.dat"), subKey, c.values));
        std::string imagePath = c.expandable ? withEnvironment(folder.path()) : folder.path();
        ProfileEntry entry(imagePath.c_str());
        LogCapture log;
        uint32_t before = log.counters().registryEntriesFixed;

        removeRegistryEntry(log.run(), ("HKEY_CURRENT_USER\\" + subKey).c_str(), c.valueName);

        Lines expected;
        if (c.firstLine)
            expected = {c.firstLine, "\"HKEY_USERS\\" + entry.name() + "\\" + subKey + "\"."};
        EXPECT_EQ(expected, log.lines());
        EXPECT_EQ(c.firstLine ? 1u : 0u, log.counters().registryEntriesFixed - before);
        EXPECT_FALSE(entry.loaded()) << "the hive stays loaded";
        EXPECT_FALSE(privilegeEnabled("SeRestorePrivilege"));
    }
}

TEST(ProfilePass, PassesOverProfilesWhoseHiveCannotBeLoaded) {
    if (!platformInfo.isNT) GTEST_SKIP() << "no profile pass on the 95 family";
    std::string subKey = "Software\\" + uniqueName("RemedexProbe");
    const NamedValues values = {{"Target", textValue("evil")}};

    TempFolder noHive;
    TempFolder brokenHive;
    ASSERT_TRUE(writeFile(brokenHive.file("ntuser.dat"), std::string(4096, 'x')));
    // A valid hive, but named as the profile path itself: only a profile
    // folder's ntuser.dat is ever loaded.
    TempFolder fileNotFolder;
    ASSERT_TRUE(saveHive(fileNotFolder.file("hive.dat"), subKey, values));
    TempFolder good;
    ASSERT_TRUE(saveHive(good.file("ntuser.dat"), subKey, values));

    ProfileEntry withoutPath(nullptr);
    ProfileEntry folderWithoutHive(noHive.path().c_str());
    ProfileEntry unreadableHive(brokenHive.path().c_str());
    ProfileEntry pathIsAFile(fileNotFolder.file("hive.dat").c_str());
    ProfileEntry missingFolder((noHive.path() + "\\gone").c_str());
    ProfileEntry loadable(good.path().c_str());

    ASSERT_TRUE(setTestPrivilege("SeRestorePrivilege", false));
    LogCapture log;
    uint32_t before = log.counters().registryEntriesFixed;
    removeRegistryEntry(log.run(), ("HKCU\\" + subKey).c_str(), "Target");

    EXPECT_EQ((Lines{"Deleted the value \"Target\" from the registry key",
                     "\"HKEY_USERS\\" + loadable.name() + "\\" + subKey + "\"."}),
              log.lines());
    EXPECT_EQ(1u, log.counters().registryEntriesFixed - before);
    const std::pair<const char*, const ProfileEntry*> entries[] = {
        {"without ProfileImagePath", &withoutPath},
        {"folder without ntuser.dat", &folderWithoutHive},
        {"ntuser.dat that is no hive", &unreadableHive},
        {"path names a file", &pathIsAFile},
        {"missing folder", &missingFolder},
        {"loadable", &loadable}};
    // Wine answers 1017 for a file that is no hive but leaves an empty key of
    // that name under HKEY_USERS; Windows leaves nothing. Either way no hive
    // stays loaded.
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.first);
        EXPECT_TRUE(!entry.second->loaded() ||
                    subKeyNames(HKEY_USERS, entry.second->name()).empty());
    }
    EXPECT_FALSE(loadable.loaded());
    EXPECT_FALSE(privilegeEnabled("SeRestorePrivilege"));
}

TEST(ProfilePass, OnlyCurrentUserPathsLoadProfiles) {
    if (!platformInfo.isNT) GTEST_SKIP() << "no profile pass on the 95 family";
    TempFolder folder;
    ProfileEntry entry(folder.path().c_str());
    // The key exists only inside the unloaded hive: a profile pass would find it.
    std::string subKey = "Software\\" + uniqueName("RemedexProbe");
    ASSERT_TRUE(saveHive(folder.file("ntuser.dat"), subKey, {{"Target", dwordValue(1)}}));
    for (const char* prefix : {"HKEY_USERS\\", "HKU\\", "HKLM\\", "HKEY_CLASSES_ROOT\\"}) {
        SCOPED_TRACE(prefix);
        LogCapture log;
        removeRegistryEntry(log.run(), (prefix + subKey).c_str(), "Target");
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(0u, log.counters().registryEntriesFixed);
    }
    // The same hive is found through a current-user path.
    LogCapture log;
    removeRegistryEntry(log.run(), ("HKCU\\" + subKey).c_str(), "Target");
    EXPECT_EQ(2u, log.lines().size());
}

TEST(ProfilePass, NoneOnThe95Family) {
    if (platformInfo.isNT) GTEST_SKIP() << "NT family: the profile pass is tested above";
    TempFolder folder;
    std::string subKey = "Software\\" + uniqueName("RemedexProbe");
    ASSERT_TRUE(saveHive(folder.file("ntuser.dat"), subKey, {{"Target", textValue("evil")}}));
    ProfileEntry entry(folder.path().c_str());
    LogCapture log;
    uint32_t before = log.counters().registryEntriesFixed;
    removeRegistryEntry(log.run(), ("HKEY_CURRENT_USER\\" + subKey).c_str(), "Target");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(0u, log.counters().registryEntriesFixed - before);
    EXPECT_FALSE(entry.loaded());
}

}  // namespace
