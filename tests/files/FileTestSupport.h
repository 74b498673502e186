#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformInfo.h"
#include "profile/ThreatProfile.h"
#include "run/RunState.h"
#include "support/LogCapture.h"
#include "support/Processes.h"

// The examined bytes a stored pattern stands for, decoded only here, at run
// time, so that no image or source holds them.
std::string plainPattern(const uint8_t* stored, uint32_t length);
std::string plainFilePattern();  // groups 1 and 2, 64 bytes
std::string plainBodyPattern();  // group 3, 105 bytes

// `size` zero bytes with `pattern` at `at` (when not empty).
std::string infectedBytes(uint32_t size, const std::string& pattern = "", uint32_t at = 0);
bool writeInfected(const std::string& path, uint32_t size, const std::string& pattern = "",
                   uint32_t at = 0);
// A file that group 3 finds (1000 bytes, the body pattern at 1).
std::string infectedSmallBytes();
bool writeInfectedSmall(const std::string& path);

// Files named in UTF-16, through the "\\?\" form that keeps a trailing dot or blank.
bool writeFileWide(const std::wstring& path, const std::string& bytes);
bool fileExistsWide(const std::wstring& path);
DWORD attributesOf(const std::string& path);
// The short name the listing gives the entry `name` of `folder`, or "".
std::string shortNameOf(const std::wstring& folder, const std::wstring& name);

// Another process holding the file open until destruction: "none" reading and
// writing, sharing nothing; "read" reading, sharing reading; "write" reading and
// writing, sharing reading.
class HeldFile {
public:
    HeldFile(const std::string& path, const char* sharing);
    bool held() const { return held_; }

private:
    ChildProcess holder_;
    bool held_ = false;
};

// Plain bytes in the profile's stored form.
std::vector<uint8_t> stored(const std::string& plain);

// One repair record, and the end of the list, bound in a profile of its own.
class RepairProfile {
public:
    RepairProfile(const char* suffix, const std::string& start, const std::string& end,
                  const std::string& replacement);

private:
    std::vector<uint8_t> start_;
    std::vector<uint8_t> end_;
    std::string replacement_;
    FileRepair records_[2] = {};
    ScopedProfile profile_;
};

// Fresh counters and platform flags for each test.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { identifyPlatform(); }
};
