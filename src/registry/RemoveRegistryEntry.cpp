#include "registry/RemoveRegistryEntry.h"

#include <cstdio>
#include <cstring>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "registry/KeepFirst.h"
#include "registry/ProcessPrivilege.h"
#include "registry/RegistryRoot.h"
#include "run/RunState.h"

namespace {

constexpr size_t kBufferSize = 1024;

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Composes into a working buffer; false when the text does not fit, so that a
// cut-off path never names some other key.
template <typename... Args>
bool compose(char (&buffer)[kBufferSize], const char* format, Args... args) {
    int length = snprintf(buffer, kBufferSize, format, args...);
    return length >= 0 && static_cast<size_t>(length) < kBufferSize;
}

enum class Removed { Nothing, Key, DefaultValue, Value };

Removed removed(const char* valueName) {
    return valueName[0] == '\0' ? Removed::DefaultValue : Removed::Value;
}

bool keyExists(HKEY root, const char* key) {
    UniqueKey opened;
    return RegOpenKeyExA(root, key, 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

bool valueExists(HKEY key, const char* name) {
    return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Deletes the key, or the value named in valueName (which "allvalues" replaces
// by the name of the key's first value when expandAllValues is set). A
// detection-only run deletes nothing and answers what would have gone; with a
// quarantine, what exists is kept there first, or left as it is.
Removed removeUnder(RunState& run, HKEY root, const char* key, char (&valueName)[kBufferSize],
                    bool expandAllValues) {
    MachineActions& actions = run.actions;
    if (valueName[0] == '\0' && actions.withholding())
        return keyExists(root, key) ? Removed::Key : Removed::Nothing;
    if (valueName[0] == '\0') {
        if (run.quarantine.on() && keyExists(root, key) &&
            !keepKeyFirst(run, root, key, fullKeyPath(root, key, key)))
            return Removed::Nothing;
        return actions.deleteKey(root, key) == ERROR_SUCCESS ? Removed::Key : Removed::Nothing;
    }

    UniqueKey opened;
    if (RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, opened.put()) != ERROR_SUCCESS)
        return Removed::Nothing;
    if (strcmp(valueName, "@") == 0) {
        valueName[0] = '\0';
    } else if (expandAllValues && _stricmp(valueName, "allvalues") == 0) {
        DWORD length = kBufferSize;
        if (RegEnumValueA(opened.get(), 0, valueName, &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            return Removed::Nothing;
    }
    if (actions.withholding())
        return valueExists(opened.get(), valueName) ? removed(valueName) : Removed::Nothing;
    if (run.quarantine.on() && valueExists(opened.get(), valueName) &&
        !keepValueFirst(run, opened.get(), fullKeyPath(root, key, key), valueName))
        return Removed::Nothing;
    if (actions.deleteValue(opened.get(), valueName) != ERROR_SUCCESS) return Removed::Nothing;
    return removed(valueName);
}

// The removal's two lines, the second naming the key as `shownKey`.
void logRemoval(RunState& run, Removed what, const char* valueName, const char* shownKey) {
    if (run.actions.withholding()) {
        ++run.counters.registryEntriesToFix;
        if (what == Removed::Key)
            run.log.message(
                "Detection only: the registry key \"%s\" would be deleted by a removal run; it "
                "was left as it was.",
                shownKey);
        else
            run.log.message(
                "Detection only: the registry value \"%s\" in the key \"%s\" would be deleted by "
                "a removal run; it was left as it was.",
                what == Removed::DefaultValue ? "(Default)" : valueName, shownKey);
        return;
    }
    ++run.counters.registryEntriesFixed;
    if (what == Removed::Key)
        run.log.message("Deleted the registry key");
    else if (what == Removed::DefaultValue)
        run.log.message("Reset the default value of the registry key");
    else
        run.log.message("Deleted the value \"%s\" from the registry key", valueName);
    run.log.message("\"%s\".", shownKey);
}

// Fails when the value name does not fit the working buffer.
bool copyValueName(char (&buffer)[kBufferSize], const char* valueName) {
    return compose(buffer, "%s", valueName);
}

void removeFromEveryUser(RunState& run, const char* subKey, const char* valueName) {
    char hive[kBufferSize];
    char key[kBufferSize];
    char name[kBufferSize];
    for (DWORD index = 0; RegEnumKeyA(HKEY_USERS, index, hive, kBufferSize) == ERROR_SUCCESS;
         ++index) {
        if (!compose(key, "%s\\%s", hive, subKey) || !copyValueName(name, valueName)) continue;
        Removed what = removeUnder(run, HKEY_USERS, key, name, true);
        if (what == Removed::Nothing) continue;
        char shown[kBufferSize + sizeof "HKEY_USERS\\"];
        snprintf(shown, sizeof shown, "HKEY_USERS\\%s", key);
        logRemoval(run, what, name, shown);
    }
}

// The hive file of a profile: ProfileImagePath expanded, when it names a
// folder, followed by "\ntuser.dat"; empty when there is none.
void profileHivePath(const char* profileName, char (&hivePath)[kBufferSize]) {
    hivePath[0] = '\0';
    char profileKeyPath[kBufferSize];
    if (!compose(profileKeyPath, "%s\\%s", kProfileList, profileName)) return;
    UniqueKey profileKey;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, profileKeyPath, profileKey.put()) != ERROR_SUCCESS) return;

    char imagePath[kBufferSize + 1] = {};
    DWORD size = kBufferSize;
    if (RegQueryValueExA(profileKey.get(), "ProfileImagePath", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(imagePath), &size) != ERROR_SUCCESS)
        return;
    DWORD expanded = ExpandEnvironmentStringsA(imagePath, hivePath, kBufferSize);
    DWORD attributes = expanded != 0 && expanded <= kBufferSize ? GetFileAttributesA(hivePath)
                                                                : INVALID_FILE_ATTRIBUTES;
    // Only a profile folder's own ntuser.dat is ever loaded as a hive.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        strlen(hivePath) + strlen("\\ntuser.dat") >= kBufferSize) {
        hivePath[0] = '\0';
        return;
    }
    strcat(hivePath, "\\ntuser.dat");
}

void removeFromProfile(RunState& run, const char* profileName, const char* subKey,
                       const char* valueName) {
    char key[kBufferSize];
    char name[kBufferSize];
    if (!compose(key, "%s\\%s", profileName, subKey) || !copyValueName(name, valueName)) return;
    // "allvalues" is not looked up in these hives: it names a value as written.
    Removed what = removeUnder(run, HKEY_USERS, key, name, false);
    if (what == Removed::Nothing) return;
    char shown[kBufferSize + sizeof "HKEY_USERS\\"];
    snprintf(shown, sizeof shown, "HKEY_USERS\\%s", key);
    logRemoval(run, what, valueName, shown);
}

void removeFromUnloadedProfiles(RunState& run, const char* subKey, const char* valueName) {
    UniqueKey profileList;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kProfileList, profileList.put()) != ERROR_SUCCESS) return;
    char profileName[kBufferSize];
    char hivePath[kBufferSize];
    for (DWORD index = 0;
         RegEnumKeyA(profileList.get(), index, profileName, kBufferSize) == ERROR_SUCCESS;
         ++index) {
        profileHivePath(profileName, hivePath);
        if (hivePath[0] == '\0') continue;
        if (!setProcessPrivilege("SeRestorePrivilege", 1)) continue;
        // A logged-on user's hive is loaded already and fails here; it was fixed above.
        if (run.actions.loadHive(HKEY_USERS, profileName, hivePath) == ERROR_SUCCESS) {
            removeFromProfile(run, profileName, subKey, valueName);
            run.actions.unloadHive(HKEY_USERS, profileName);
        }
        setProcessPrivilege("SeRestorePrivilege", 0);
    }
}

}  // namespace

void removeRegistryEntry(RunState& run, const char* keyPath, const char* valueName) {
    RootedKeyPath rooted;
    if (!valueName || !findRegistryRoot(keyPath, rooted)) return;
    // Deleting an empty sub-key would take a whole root or user hive with it.
    if (valueName[0] == '\0' && rooted.subKey[0] == '\0') return;

    if (rooted.root != HKEY_CURRENT_USER) {
        char name[kBufferSize];
        if (!copyValueName(name, valueName)) return;
        Removed what = removeUnder(run, rooted.root, rooted.subKey, name, true);
        if (what == Removed::Nothing) return;
        logRemoval(run, what, name, keyPath);
        return;
    }
    removeFromEveryUser(run, rooted.subKey, valueName);
    if (platformInfo.isNT) removeFromUnloadedProfiles(run, rooted.subKey, valueName);
}
