#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Files and folders of the lab's drive C:.

// The folder that holds the test program, remedex.exe and the helper programs.
std::string labBinFolder();
std::string labProgram(const char* fileName);

// A fresh folder under C:\lab\tmp, removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// The Windows and system folders the running Windows reports, and a file of each.
std::string windowsFolder();
std::string windowsFile(const std::string& name);
std::string systemFolder();
std::string systemFile(const std::string& name);

// A name on the running family's list of files and processes Windows cannot
// do without that Wine does not ship, so a test can plant it and remove it
// without harm to the lab.
const char* unshippedCriticalName();

// A file the test plants (a failed write fails the test), removed on destruction.
class PlantedFile {
public:
    PlantedFile(std::string path, const std::string& bytes);
    ~PlantedFile();
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A folder made where a file belongs (on the 95 family one in the place of
// WININIT.INI makes scheduling fail). A file already there is kept aside and
// put back on destruction.
class FolderInTheWay {
public:
    explicit FolderInTheWay(const std::string& path);
    ~FolderInTheWay();
    FolderInTheWay(const FolderInTheWay&) = delete;
    FolderInTheWay& operator=(const FolderInTheWay&) = delete;
    bool made() const { return made_; }

private:
    std::string path_;
    bool hadFile_;
    std::string saved_;
    bool made_;
};

// A file time as the one number of 100-nanosecond ticks that quarantine items hold.
inline uint64_t fileTimeTicks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void removeTree(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The path's short form, as the 95 family's WININIT.INI needs it; empty when it has none.
std::string shortPath(const std::string& path);
// The file's lines without their CR LF ends.
std::vector<std::string> readLines(const std::string& path);
