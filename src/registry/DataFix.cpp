#include "registry/DataFix.h"

#include <cstring>
#include <vector>

#include "platform/UniqueHandle.h"
#include "registry/KeepFirst.h"
#include "registry/RegistryRoot.h"
#include "run/RunState.h"

namespace {

constexpr uint32_t kIgnoreCase = 0x100;

uint8_t foldCase(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

bool sameBytes(const uint8_t* a, const uint8_t* b, size_t length, bool ignoreCase) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t x = ignoreCase ? foldCase(a[i]) : a[i];
        uint8_t y = ignoreCase ? foldCase(b[i]) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool contains(const std::vector<uint8_t>& data, const RegistryDataFix& fix, bool ignoreCase) {
    if (data.size() < fix.matchLength) return false;
    for (size_t at = 0; at + fix.matchLength <= data.size(); ++at)
        if (sameBytes(data.data() + at, fix.matchData, fix.matchLength, ignoreCase)) return true;
    return false;
}

bool equals(const std::vector<uint8_t>& data, const RegistryDataFix& fix, bool ignoreCase) {
    return data.size() == fix.matchLength &&
           sameBytes(data.data(), fix.matchData, fix.matchLength, ignoreCase);
}

bool needsFix(const std::vector<uint8_t>& data, const RegistryDataFix& fix) {
    bool ignoreCase = (fix.mode & kIgnoreCase) != 0;
    switch (fix.mode & 0xF) {
        case 1:
            return contains(data, fix, ignoreCase);
        case 2:
            return equals(data, fix, ignoreCase);
        case 3:
            return !contains(data, fix, ignoreCase);
        case 4:
            return !equals(data, fix, ignoreCase);
        default:
            return false;
    }
}

// The whole data, however large; false when it cannot be read.
bool readWholeValue(HKEY key, const char* name, DWORD& type, std::vector<uint8_t>& data) {
    DWORD size = 0;
    RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    data.assign(size, 0);
    LONG result = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
    while ((result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && size > data.size()) {
        data.assign(size, 0);
        result = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
    }
    if (result != ERROR_SUCCESS) return false;
    data.resize(size);
    return true;
}

}  // namespace

int applyDataFix(RunState& run, const RegistryDataFix& fix) {
    RootedKeyPath rooted;
    if (!fix.valueName || !findRegistryRoot(fix.keyPath, rooted)) return 0;
    bool defaultValue = strcmp(fix.valueName, "@") == 0;
    const char* name = defaultValue ? "" : fix.valueName;

    UniqueKey key;
    if (RegOpenKeyA(rooted.root, rooted.subKey, key.put()) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!readWholeValue(key.get(), name, type, data) || type != fix.valueType ||
        !needsFix(data, fix))
        return 0;

    const char* shownName = defaultValue ? "(Default)" : fix.valueName;
    if (run.actions.withholding()) {
        ++run.counters.registryEntriesToFix;
        run.log.message(
            "Detection only: the registry value \"%s\" in the key \"%s\" would be changed by a "
            "removal run; it was left as it was.",
            shownName, fix.keyPath);
        return 1;
    }
    if (!keepValueFirst(run, key.get(), fullKeyPath(rooted.root, rooted.subKey, fix.keyPath), name))
        return 0;
    if (run.actions.setValue(key.get(), name, fix.valueType, fix.newData, fix.newLength) !=
        ERROR_SUCCESS) {
        run.log.message("\"%s\":%s could not be fixed", fix.keyPath, shownName);
        return 0;
    }
    ++run.counters.registryEntriesFixed;
    run.log.message("\"%s\":%s was fixed", fix.keyPath, shownName);
    return 1;
}
