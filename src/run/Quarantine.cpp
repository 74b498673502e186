#include "run/Quarantine.h"

#include <cstring>
#include <vector>

#include "platform/ComputerName.h"
#include "platform/SecretText.h"
#include "platform/UniqueHandle.h"
#include "run/RegistryTree.h"

namespace {

uint64_t ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The whole file, opened so that a holder that lets others read does not stop it.
bool readOriginal(const char* path, QuarantineItem& item) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info) || info.nFileSizeHigh != 0 ||
        info.nFileSizeLow > kMaxItemFileBytes)
        return false;
    item.attributes = info.dwFileAttributes;
    item.creationTime = ticks(info.ftCreationTime);
    item.accessTime = ticks(info.ftLastAccessTime);
    item.writeTime = ticks(info.ftLastWriteTime);
    item.content.resize(info.nFileSizeLow);
    DWORD read = 0;
    return info.nFileSizeLow == 0 ||
           (ReadFile(file.get(), item.content.data(), info.nFileSizeLow, &read, nullptr) &&
            read == info.nFileSizeLow);
}

bool readValue(HKEY key, const char* name, DWORD& type, std::vector<uint8_t>& data) {
    DWORD size = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    // A value that changes meanwhile is read again with the size it has now.
    for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
        data.resize(size);
        DWORD got = size;
        status = RegQueryValueExA(key, name, nullptr, &type, data.data(), &got);
        if (status == ERROR_SUCCESS) {
            data.resize(got);
            return true;
        }
        if (status == ERROR_MORE_DATA) {
            size = got;
            status = ERROR_SUCCESS;
        }
    }
    return false;
}

bool readTree(HKEY key, size_t depth, RegistryTree& tree) {
    for (DWORD index = 0;; ++index) {
        char name[kMaxValueName + 1];
        DWORD length = sizeof name;
        LONG status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        RegistryTreeValue value;
        value.name.assign(name, length);
        DWORD type = 0;
        if (status != ERROR_SUCCESS || !readValue(key, name, type, value.data)) return false;
        value.type = type;
        tree.values.push_back(std::move(value));
    }
    for (DWORD index = 0;; ++index) {
        char name[kMaxKeyName + 1];
        DWORD length = sizeof name;
        LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        UniqueKey child;
        if (status != ERROR_SUCCESS || depth >= kMaxTreeDepth ||
            RegOpenKeyExA(key, name, 0, KEY_READ, child.put()) != ERROR_SUCCESS)
            return false;
        RegistryTree subkey;
        subkey.name.assign(name, length);
        if (!readTree(child.get(), depth + 1, subkey)) return false;
        tree.subkeys.push_back(std::move(subkey));
    }
    return true;
}

}  // namespace

const char* rootKeyName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (root == HKEY_USERS) return "HKEY_USERS";
    if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    return nullptr;
}

Quarantine::~Quarantine() { wipeSecret(secret_, sizeof secret_); }

bool Quarantine::open(const std::string& folder, uint64_t sizeLimit) {
    on_ = true;
    computer_ = computerName();
    if (computer_.empty()) return false;
    usable_ = folder_.create(folder, sizeLimit) && machineSecret(secret_) != SecretOutcome::Failed;
    return usable_;
}

KeepOutcome Quarantine::store(QuarantineItem& item) {
    if (!usable_) return KeepOutcome::NotKept;
    item.computer = computer_;
    if (folder_.store(item, secret_).outcome != StoreOutcome::Stored) return KeepOutcome::NotKept;
    ++kept_;
    return KeepOutcome::Kept;
}

KeepOutcome Quarantine::keepFile(const char* path) {
    if (!on_) return KeepOutcome::Off;
    QuarantineItem item;
    item.kind = ItemKind::File;
    item.origin = path;
    if (!usable_ || !readOriginal(path, item)) return KeepOutcome::NotKept;
    return store(item);
}

KeepOutcome Quarantine::keepValue(HKEY key, const char* keyPath, const char* name) {
    if (!on_) return KeepOutcome::Off;
    QuarantineItem item;
    item.kind = ItemKind::RegistryValue;
    item.origin = keyPath;
    item.name = name;
    DWORD type = 0;
    if (!usable_ || !readValue(key, name, type, item.content)) return KeepOutcome::NotKept;
    item.valueType = type;
    return store(item);
}

KeepOutcome Quarantine::keepKey(HKEY root, const char* subKey, const char* keyPath) {
    if (!on_) return KeepOutcome::Off;
    UniqueKey key;
    RegistryTree tree;
    QuarantineItem item;
    item.kind = ItemKind::RegistryKey;
    item.origin = keyPath;
    if (!usable_ || RegOpenKeyExA(root, subKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
        !readTree(key.get(), 0, tree) || !encodeRegistryTree(tree, item.content))
        return KeepOutcome::NotKept;
    return store(item);
}

KeepOutcome Quarantine::keepRecord(ItemKind kind, const char* origin, const char* before) {
    if (!on_) return KeepOutcome::Off;
    QuarantineItem item;
    item.kind = kind;
    item.origin = origin;
    item.content.assign(before, before + strlen(before));
    return store(item);
}
