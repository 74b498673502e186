#include "registry/RegistryLab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"

std::string uniqueName(const char* stem) {
    static int counter = 0;
    char name[128];
    snprintf(name, sizeof(name), "%s-%lu-%d", stem, GetCurrentProcessId(), ++counter);
    return name;
}

void PrintTo(const RegValue& value, std::ostream* out) {
    *out << "type " << value.type << ", " << value.data.size() << " bytes:";
    for (uint8_t byte : value.data) {
        char hex[4];
        snprintf(hex, sizeof(hex), " %02X", byte);
        *out << hex;
    }
}

RegValue textValue(const std::string& text, DWORD type) {
    RegValue v{type, std::vector<uint8_t>(text.begin(), text.end())};
    v.data.push_back(0);
    return v;
}

RegValue dwordValue(uint32_t number) {
    RegValue v{REG_DWORD, std::vector<uint8_t>(4)};
    memcpy(v.data.data(), &number, 4);
    return v;
}

RegValue binaryValue(const std::vector<uint8_t>& bytes) { return RegValue{REG_BINARY, bytes}; }

bool keyExists(HKEY root, const std::string& path) {
    UniqueKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool createKey(HKEY root, const std::string& path) {
    UniqueKey key;
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                           nullptr) == ERROR_SUCCESS;
}

std::vector<std::string> subKeyNames(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return names;
    char name[1024];
    for (DWORD i = 0; RegEnumKeyA(key.get(), i, name, sizeof(name)) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

void deleteKeyTree(HKEY root, const std::string& path) {
    for (const std::string& child : subKeyNames(root, path))
        deleteKeyTree(root, path + "\\" + child);
    RegDeleteKeyA(root, path.c_str());
}

bool writeValue(HKEY root, const std::string& path, const char* name, const RegValue& value) {
    UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(key.get(), name, 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool readValue(HKEY root, const std::string& path, const char* name, RegValue& value) {
    UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    value.data.assign(size, 0);
    if (RegQueryValueExA(key.get(), name, nullptr, &value.type, value.data.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    value.data.resize(size);
    return true;
}

bool valueExists(HKEY root, const std::string& path, const char* name) {
    RegValue ignored;
    return readValue(root, path, name, ignored);
}

ScratchKey::ScratchKey(HKEY root, std::string path) : root_(root), path_(std::move(path)) {
    size_t at = 0;
    while (created_.empty()) {
        size_t end = path_.find('\\', at);
        std::string prefix = path_.substr(0, end);
        if (!keyExists(root_, prefix)) created_ = prefix;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    createKey(root_, path_);
}

ScratchKey::~ScratchKey() {
    if (!created_.empty()) deleteKeyTree(root_, created_);
}

void ScratchKey::set(const char* name, const RegValue& value) const {
    writeValue(root_, path_, name, value);
}

PlantedValue::PlantedValue(HKEY root, const std::string& path, const char* name,
                           const RegValue& value)
    : key_(root, path), name_(name) {
    existed_ = key_.read(name, previous_);
    key_.set(name, value);
}

PlantedValue::~PlantedValue() {
    if (existed_) {
        key_.set(name_.c_str(), previous_);
        return;
    }
    UniqueKey key;
    if (RegOpenKeyExA(key_.root(), key_.path().c_str(), 0, KEY_ALL_ACCESS, key.put()) ==
        ERROR_SUCCESS)
        RegDeleteValueA(key.get(), name_.c_str());
}

namespace {

bool privilegeId(const char* name, LUID& id) { return LookupPrivilegeValueA(nullptr, name, &id); }

}  // namespace

bool setTestPrivilege(const char* name, bool enable) {
    UniqueHandle token;
    LUID id;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.put()) ||
        !privilegeId(name, id))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = id;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

bool privilegeEnabled(const char* name) {
    UniqueHandle token;
    LUID id;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) || !privilegeId(name, id))
        return false;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<uint8_t> buffer(size);
    if (!GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size))
        return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (entry.Luid.LowPart == id.LowPart && entry.Luid.HighPart == id.HighPart)
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

namespace {

// Remediation runs after the platform has been identified; so do these tests.
class IdentifiedPlatform : public testing::Environment {
public:
    void SetUp() override { identifyPlatform(); }
};

testing::Environment* const identifiedPlatform =
    testing::AddGlobalTestEnvironment(new IdentifiedPlatform);

}  // namespace
