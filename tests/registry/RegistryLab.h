#pragma once
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Registry helpers for tests that work on the lab's real registry. Every key
// a test makes has a name of its own and is removed again by its owner.

// "stem-<process id>-<counter>": a name no other test or run uses.
std::string uniqueName(const char* stem);

struct RegValue {
    DWORD type;
    std::vector<uint8_t> data;
    bool operator==(const RegValue& other) const {
        return type == other.type && data == other.data;
    }
};

// Readable in test failures: type and data bytes.
void PrintTo(const RegValue& value, std::ostream* out);

RegValue textValue(const std::string& text, DWORD type = REG_SZ);  // with its ending zero
RegValue dwordValue(uint32_t number);
RegValue binaryValue(const std::vector<uint8_t>& bytes);

bool keyExists(HKEY root, const std::string& path);
bool createKey(HKEY root, const std::string& path);
// Removes the key with every key and value below it.
void deleteKeyTree(HKEY root, const std::string& path);
bool writeValue(HKEY root, const std::string& path, const char* name, const RegValue& value);
// False when the key or the value does not exist.
bool readValue(HKEY root, const std::string& path, const char* name, RegValue& value);
bool valueExists(HKEY root, const std::string& path, const char* name);
std::vector<std::string> subKeyNames(HKEY root, const std::string& path);

// A key that exists for the owner's lifetime; the keys of its path that did not
// exist before are removed with everything in them afterwards.
class ScratchKey {
public:
    ScratchKey(HKEY root, std::string path);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    HKEY root() const { return root_; }
    const std::string& path() const { return path_; }
    void set(const char* name, const RegValue& value) const;
    bool read(const char* name, RegValue& value) const {
        return readValue(root_, path_, name, value);
    }
    bool has(const char* name) const { return valueExists(root_, path_, name); }

private:
    HKEY root_;
    std::string path_;
    std::string created_;  // the first key of the path that was made here, or empty
};

// One value of an existing or new key, restored (or removed) afterwards.
class PlantedValue {
public:
    PlantedValue(HKEY root, const std::string& path, const char* name, const RegValue& value);
    ~PlantedValue();
    PlantedValue(const PlantedValue&) = delete;
    PlantedValue& operator=(const PlantedValue&) = delete;

private:
    ScratchKey key_;
    std::string name_;
    bool existed_;
    RegValue previous_;
};

// Switches a privilege of the process token directly (not through the code under test).
bool setTestPrivilege(const char* name, bool enable);
bool privilegeEnabled(const char* name);
