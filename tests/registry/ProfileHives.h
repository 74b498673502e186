#pragma once
#include <string>
#include <utility>
#include <vector>

#include "registry/RegistryLab.h"
#include "support/LabFiles.h"

// Profiles of users who are not logged on: a ProfileList entry whose
// ProfileImagePath names a folder holding the user's ntuser.dat.

using NamedValues = std::vector<std::pair<std::string, RegValue>>;

// Writes a hive file (RegSaveKeyA) whose key `subKey` holds `values`.
bool saveHive(const std::string& file, const std::string& subKey, const NamedValues& values);

class ProfileEntry {
public:
    // imagePath null: the entry has no ProfileImagePath.
    explicit ProfileEntry(const char* imagePath);
    ~ProfileEntry();
    ProfileEntry(const ProfileEntry&) = delete;
    ProfileEntry& operator=(const ProfileEntry&) = delete;
    const std::string& name() const { return name_; }
    bool loaded() const;

private:
    std::string name_;
};
