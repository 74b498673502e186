#include "registry/ProfileHives.h"

#include <windows.h>

#include "platform/UniqueHandle.h"

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

}  // namespace

bool saveHive(const std::string& file, const std::string& subKey, const NamedValues& values) {
    std::string source = "Software\\" + uniqueName("RemedexHiveSource");
    ScratchKey key(HKEY_CURRENT_USER, source + "\\" + subKey);
    for (const auto& value : values) key.set(value.first.c_str(), value.second);
    UniqueKey top;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, source.c_str(), 0, KEY_READ, top.put()) != ERROR_SUCCESS)
        return false;
    setTestPrivilege("SeBackupPrivilege", true);
    bool saved = RegSaveKeyA(top.get(), file.c_str(), nullptr) == ERROR_SUCCESS;
    setTestPrivilege("SeBackupPrivilege", false);
    return saved;
}

ProfileEntry::ProfileEntry(const char* imagePath) : name_(uniqueName("S-1-5-21-4242")) {
    std::string path = std::string(kProfileList) + "\\" + name_;
    createKey(HKEY_LOCAL_MACHINE, path);
    if (imagePath)
        writeValue(HKEY_LOCAL_MACHINE, path, "ProfileImagePath",
                   textValue(imagePath, REG_EXPAND_SZ));
}

ProfileEntry::~ProfileEntry() {
    if (loaded()) {
        setTestPrivilege("SeRestorePrivilege", true);
        RegUnLoadKeyA(HKEY_USERS, name_.c_str());
        setTestPrivilege("SeRestorePrivilege", false);
    }
    deleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + name_);
}

bool ProfileEntry::loaded() const { return keyExists(HKEY_USERS, name_); }
