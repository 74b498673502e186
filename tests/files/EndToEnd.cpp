// The infection a whole silent run must remove: planted before the run, checked
// after it (the lab script runs remedex.exe in between).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "files/FileTestSupport.h"
#include "platform/UniqueHandle.h"
#include "support/LabFiles.h"

namespace {

const char kRoot[] = "C:\\lab\\e2e";

enum class Fate { Deleted, Survives, Scheduled, Untouched };

struct Planted {
    const char* name;
    uint32_t size;
    int group;  // 1, 2, 3; 0 clean
    uint32_t at;
    DWORD attributes;
    Fate fate;
    int flip;  // pattern byte changed, or -1
};

// Groups 1 and 2 carry the file pattern, group 3 the body pattern.
const Planted kPlanted[] = {
    {"g1.bin", 27584, 1, 27072, 0, Fate::Deleted, -1},
    {"nested\\deeper\\g2.dat", 61888, 2, 61824, 0, Fate::Deleted, -1},
    {"nested\\g3.exe", 513, 3, 1, 0, Fate::Deleted, -1},
    {"hidden.sys", 30000, 1, 27300, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, Fate::Deleted,
     -1},
    {"readonly.bin", 1000, 3, 200, FILE_ATTRIBUTE_READONLY, Fate::Deleted, -1},
    {"nested\\ .exe", 2000, 3, 50, 0, Fate::Deleted, -1},  // blank stem
    {"decoy-small.bin", 27583, 1, 27072, FILE_ATTRIBUTE_READONLY, Fate::Survives, -1},
    {"decoy-outside.bin", 30000, 1, 27521, FILE_ATTRIBUTE_HIDDEN, Fate::Survives, -1},
    {"nested\\decoy-changed.bin", 1000, 3, 1, 0, Fate::Survives, 50},
    {"clean.txt", 100, 0, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, Fate::Survives, -1},
    {"held-read.bin", 1000, 3, 1, 0, Fate::Scheduled, -1},
    {"held-none.bin", 1000, 3, 1, 0, Fate::Untouched, -1},
};

std::string planted(const Planted& p) { return std::string(kRoot) + "\\" + p.name; }

const char* const kDropped[] = {"o.reg", "o2.reg", "o.vbs"};

TEST(LabEndToEnd, Plant) {
    CreateDirectoryA(kRoot, nullptr);
    CreateDirectoryA("C:\\lab\\e2e\\nested", nullptr);
    CreateDirectoryA("C:\\lab\\e2e\\nested\\deeper", nullptr);
    std::string attributes;
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(p.name);
        std::string pattern = p.group == 3 ? plainBodyPattern() : p.group ? plainFilePattern() : "";
        if (p.flip >= 0) pattern[p.flip] = static_cast<char>(pattern[p.flip] ^ 0x10);
        ASSERT_TRUE(writeInfected(planted(p), p.size, pattern, p.at));
        if (p.attributes) SetFileAttributesA(planted(p).c_str(), p.attributes);
        attributes += std::to_string(attributesOf(planted(p))) + "\r\n";
    }
    ASSERT_TRUE(writeFile("C:\\lab\\e2e-attributes.txt", attributes));
    for (const char* name : kDropped) ASSERT_TRUE(writeFile(windowsFile(name), "dropped"));
}

TEST(LabEndToEnd, Check) {
    std::vector<std::string> log = readLines("C:\\lab\\e2e.log");
    std::vector<std::string> before = readLines("C:\\lab\\e2e-attributes.txt");
    ASSERT_EQ(std::size(kPlanted), before.size());
    auto logged = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    for (size_t i = 0; i < std::size(kPlanted); ++i) {
        const Planted& p = kPlanted[i];
        SCOPED_TRACE(p.name);
        const std::string path = planted(p);
        const std::string deleted = "The tool has deleted the viral file \"" + path + "\".";
        const std::string scheduled = "The tool could not delete the viral file \"" + path +
                                      "\", it will be deleted on next reboot.";
        switch (p.fate) {
            case Fate::Deleted:
                EXPECT_FALSE(fileExists(path));
                EXPECT_EQ(1, logged(deleted));
                break;
            case Fate::Scheduled:
                EXPECT_TRUE(fileExists(path));
                EXPECT_EQ(1, logged(scheduled));
                break;
            case Fate::Survives:
            case Fate::Untouched:
                EXPECT_TRUE(fileExists(path));
                EXPECT_EQ(std::to_string(attributesOf(path)), before[i]);
                for (const std::string& line : log)
                    EXPECT_EQ(std::string::npos, line.find(path)) << line;
                break;
        }
    }
    for (const char* name : kDropped) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fileExists(windowsFile(name)));
        EXPECT_EQ(1, logged("The file \"" + windowsFile(name) +
                            "\" is infected. The file has been deleted."));
    }
    EXPECT_EQ(1, logged("The Trojan.Drevok removal was successful."));
    EXPECT_EQ(1,
              logged("The system will delete 1 Trojan.Drevok files from your PC on next reboot."));
    EXPECT_EQ(1, logged("1 file(s) could not be deleted."));
    EXPECT_EQ(1, logged("The number of deleted files: 9"));
    EXPECT_EQ(1, logged("The number of repaired files: 0"));
    EXPECT_EQ(1, logged("The tool was executed in silent mode."));
    EXPECT_EQ(1, logged("The system was not rebooted."));
}

// What a detection-only run must leave as it was: every planted and dropped
// file's bytes, attributes, size, creation and last-write times, and WININIT.INI.
// `withCreation` false leaves the creation time out: Wine keeps none that is set.
std::string fileState(const std::string& path, bool withCreation = true) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return path + " absent";
    auto time = [](const FILETIME& t) { return std::to_string(fileTimeTicks(t)); };
    std::string bytes = readFile(path);
    return path + " " + std::to_string(data.dwFileAttributes) + " " +
           std::to_string(data.nFileSizeLow) + " " +
           (withCreation ? time(data.ftCreationTime) + " " : std::string()) +
           time(data.ftLastWriteTime) + " " + std::to_string(std::hash<std::string>()(bytes));
}

// The pending renames as the registry holds them now (Wine writes its files
// of the registry only now and then, so they are read through the registry).
std::string pendingRenames() {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return "pending renames: no key";
    std::string data(65536, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    LONG status = RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&data[0]), &size);
    if (status != ERROR_SUCCESS) return "pending renames: none";
    data.resize(size);
    return "pending renames: " + std::to_string(std::hash<std::string>()(data));
}

std::vector<std::string> labState(bool withCreation = true) {
    std::vector<std::string> state;
    for (const Planted& p : kPlanted)
        if (p.fate != Fate::Untouched) state.push_back(fileState(planted(p), withCreation));
    for (const char* name : kDropped) state.push_back(fileState(windowsFile(name), withCreation));
    state.push_back(fileState(windowsFile("WININIT.INI"), withCreation));
    state.push_back(pendingRenames());
    return state;
}

void saveState(const char* path, bool withCreation) {
    std::string text;
    for (const std::string& line : labState(withCreation)) text += line + "\r\n";
    ASSERT_TRUE(writeFile(path, text));
}

TEST(LabDetection, Snapshot) { saveState("C:\\lab\\detect-before.txt", true); }

// Before a removal with a quarantine, and after the restore that follows it:
// every file back byte for byte with its attributes and last-write time, and
// WININIT.INI as it was (the pending deletion cancelled).
TEST(LabRestore, Snapshot) { saveState("C:\\lab\\restore-before.txt", false); }

TEST(LabRestore, Check) { EXPECT_EQ(readLines("C:\\lab\\restore-before.txt"), labState(false)); }

// Every file a removal run would delete is named with what it would do and
// left as it was; nothing else is named.
TEST(LabDetection, Check) {
    EXPECT_EQ(readLines("C:\\lab\\detect-before.txt"), labState());
    std::vector<std::string> log = readLines("C:\\lab\\detect.log");
    auto logged = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    const std::string left = "; it was left as it was.";
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(p.name);
        const std::string path = planted(p);
        if (p.fate == Fate::Deleted)
            EXPECT_EQ(1, logged("Detection only: the file \"" + path +
                                "\" is infected. A removal run would delete it" + left));
        else if (p.fate == Fate::Scheduled)
            EXPECT_EQ(1, logged("Detection only: the file \"" + path +
                                "\" is infected and in use. A removal run would delete it at the "
                                "next restart" +
                                left));
        else
            for (const std::string& line : log)
                EXPECT_EQ(std::string::npos, line.find(path)) << line;
    }
    for (const char* name : kDropped)
        EXPECT_EQ(1, logged("Detection only: the file \"" + windowsFile(name) +
                            "\" was dropped by the threat. A removal run would delete it" + left));
    EXPECT_EQ(1,
              logged("Detection only: the tool examines this computer and changes nothing on it."));
    EXPECT_EQ(1, logged("The number of infected files found: 10"));
    const std::string registryCount = "The number of registry entries a removal run would fix: ";
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                  return line.compare(0, registryCount.size(), registryCount) == 0;
              }));
    EXPECT_EQ(1, logged("Detection only: Trojan.Drevok was found on this computer. Nothing was "
                        "changed."));
    for (const std::string& line : log) {
        EXPECT_EQ(std::string::npos, line.find("The tool has deleted")) << line;
        EXPECT_EQ(std::string::npos, line.find("removal was")) << line;
    }
}

}  // namespace
