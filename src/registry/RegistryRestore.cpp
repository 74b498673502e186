#include "registry/RegistryRestore.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"
#include "run/QuarantineItem.h"
#include "run/RegistryTree.h"

namespace {

struct RootName {
    const char* name;
    HKEY root;
};

const RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},     {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

// The root and the path below it; false for a path that starts with no root's name.
bool splitKeyPath(const std::string& path, HKEY& root, std::string& subKey) {
    for (const RootName& row : kRoots) {
        const size_t length = std::strlen(row.name);
        if (path.size() < length || _strnicmp(path.c_str(), row.name, length) != 0) continue;
        if (path.size() == length) {
            root = row.root;
            subKey.clear();
            return true;
        }
        if (path[length] != '\\') continue;
        root = row.root;
        subKey = path.substr(length + 1);
        return true;
    }
    return false;
}

bool holdsValue(HKEY root, const std::string& subKey, const QuarantineItem& item) {
    UniqueKey key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), item.name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != item.valueType || size != item.content.size())
        return false;
    std::vector<uint8_t> data(size + 1);
    return RegQueryValueExA(key.get(), item.name.c_str(), nullptr, &type, data.data(), &size) ==
               ERROR_SUCCESS &&
           size == item.content.size() &&
           (size == 0 || std::memcmp(data.data(), item.content.data(), size) == 0);
}

LONG setValue(MachineActions& actions, HKEY key, const std::string& name, uint32_t type,
              const std::vector<uint8_t>& data) {
    static const BYTE none = 0;
    return actions.setValue(key, name.c_str(), type, data.empty() ? &none : data.data(),
                            static_cast<DWORD>(data.size()));
}

bool makeTree(MachineActions& actions, HKEY key, const RegistryTree& tree) {
    for (const RegistryTreeValue& value : tree.values)
        if (setValue(actions, key, value.name, value.type, value.data) != ERROR_SUCCESS)
            return false;
    for (const RegistryTree& subkey : tree.subkeys) {
        UniqueKey opened;
        if (actions.createKey(key, subkey.name.c_str(), opened.put()) != ERROR_SUCCESS ||
            !makeTree(actions, opened.get(), subkey))
            return false;
    }
    return true;
}

}  // namespace

RegistryRestore restoreRegistryValue(MachineActions& actions, const QuarantineItem& item) {
    HKEY root = nullptr;
    std::string subKey;
    if (!splitKeyPath(item.origin, root, subKey)) return RegistryRestore::Failed;
    if (holdsValue(root, subKey, item)) return RegistryRestore::AlreadyInPlace;
    UniqueKey key;
    if (actions.createKey(root, subKey.c_str(), key.put()) != ERROR_SUCCESS ||
        setValue(actions, key.get(), item.name, item.valueType, item.content) != ERROR_SUCCESS)
        return RegistryRestore::Failed;
    return RegistryRestore::PutBack;
}

RegistryRestore restoreRegistryKey(MachineActions& actions, const QuarantineItem& item) {
    HKEY root = nullptr;
    std::string subKey;
    RegistryTree tree;
    // A root is never deleted, so never put back.
    if (!splitKeyPath(item.origin, root, subKey) || subKey.empty() ||
        !decodeRegistryTree(item.content.data(), item.content.size(), tree))
        return RegistryRestore::Failed;
    UniqueKey key;
    if (actions.createKey(root, subKey.c_str(), key.put()) != ERROR_SUCCESS ||
        !makeTree(actions, key.get(), tree))
        return RegistryRestore::Failed;
    return RegistryRestore::PutBack;
}
