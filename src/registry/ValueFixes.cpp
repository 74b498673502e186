#include "registry/ValueFixes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/UniqueHandle.h"
#include "registry/KeepFirst.h"
#include "registry/RegistryRoot.h"
#include "run/RunState.h"

namespace {

constexpr DWORD kValueRoom = 1024;

// An existing value of at most 1024 bytes, read from an opened key.
struct ExistingValue {
    std::string keyPath;  // from the root's full name
    UniqueKey key;
    char name[kValueRoom];
    BYTE data[kValueRoom + 1];  // one zero beyond the room ends any text
    DWORD size;
};

bool openExistingValue(const char* keyPath, const char* valueName, ExistingValue& value) {
    RootedKeyPath rooted;
    if (!valueName || !findRegistryRoot(keyPath, rooted)) return false;
    const char* name = strcmp(valueName, "@") == 0 ? "" : valueName;
    int length = snprintf(value.name, sizeof(value.name), "%s", name);
    if (length < 0 || static_cast<DWORD>(length) >= sizeof(value.name)) return false;
    if (RegOpenKeyA(rooted.root, rooted.subKey, value.key.put()) != ERROR_SUCCESS) return false;
    value.keyPath = fullKeyPath(rooted.root, rooted.subKey, keyPath);
    memset(value.data, 0, sizeof(value.data));
    value.size = kValueRoom;
    return RegQueryValueExA(value.key.get(), value.name, nullptr, nullptr, value.data,
                            &value.size) == ERROR_SUCCESS;
}

void logValueHeader(RunState& run, const char* keyPath, const char* valueName) {
    RootedKeyPath rooted;
    findRegistryRoot(keyPath, rooted);
    if (strcmp(valueName, "@") == 0)
        run.log.message("The default value of the registry key");
    else
        run.log.message("The value \"%s\" of the registry key", valueName);
    run.log.message("\"%s\"", rooted.subKey);
}

// A detection-only run names the value a removal run would change; 1 as when written.
int reportValueChange(RunState& run, const char* keyPath, const char* valueName, bool differs) {
    if (!differs) return 1;
    ++run.counters.registryEntriesToFix;
    run.log.message(
        "Detection only: the registry value \"%s\" in the key \"%s\" would be changed by a "
        "removal run; it was left as it was.",
        strcmp(valueName, "@") == 0 ? "(Default)" : valueName, keyPath);
    return 1;
}

}  // namespace

int setDwordValue(RunState& run, const char* keyPath, const char* valueName, uint32_t value) {
    ExistingValue old;
    if (!openExistingValue(keyPath, valueName, old)) return 0;
    uint32_t oldNumber;
    if (run.actions.withholding()) {
        memcpy(&oldNumber, old.data, sizeof(oldNumber));
        return reportValueChange(run, keyPath, valueName, oldNumber != value);
    }
    if (!keepValueFirst(run, old.key.get(), old.keyPath, old.name)) return 0;
    if (run.actions.setValue(old.key.get(), old.name, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof(value)) != ERROR_SUCCESS)
        return 0;
    // Old data shorter than four bytes counts as a zero-extended number: the
    // bytes past its end are the zeros the buffer was filled with.
    memcpy(&oldNumber, old.data, sizeof(oldNumber));
    if (oldNumber != value) {
        ++run.counters.registryEntriesFixed;
        logValueHeader(run, keyPath, valueName);
        run.log.message("is set to %d.", static_cast<int32_t>(value));
    }
    return 1;
}

int setStringValue(RunState& run, const char* keyPath, const char* valueName, const char* text) {
    ExistingValue old;
    if (!text || !openExistingValue(keyPath, valueName, old)) return 0;
    if (run.actions.withholding())
        return reportValueChange(run, keyPath, valueName,
                                 _stricmp(reinterpret_cast<const char*>(old.data), text) != 0);
    if (!keepValueFirst(run, old.key.get(), old.keyPath, old.name)) return 0;
    if (run.actions.setValue(old.key.get(), old.name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(strlen(text) + 1)) != ERROR_SUCCESS)
        return 0;
    if (_stricmp(reinterpret_cast<const char*>(old.data), text) != 0) {
        ++run.counters.registryEntriesFixed;
        logValueHeader(run, keyPath, valueName);
        run.log.message("is set to \"%s\".", text);
    }
    return 1;
}
