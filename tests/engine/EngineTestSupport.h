#pragma once
#include <string>
#include <vector>

#include "engine/DefinitionsArchive.h"
#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/SlotOverride.h"

// The temporary folder (TMP) moved to a fresh folder of the test's own, so
// that the definitions folder lands there; put back on destruction.
class TemporaryFolderOverride {
public:
    // `length`, when not 0: the temporary folder becomes a subfolder of the
    // fresh one whose path (without a trailing backslash) is that long.
    explicit TemporaryFolderOverride(size_t length = 0);
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

    const std::string& path() const { return path_; }  // without a trailing backslash
    // The definitions folder a run made here ("defs" and eight hexadecimal
    // digits), without a trailing backslash; empty when there is none. Fails
    // the test when there is more than one.
    std::string definitions() const;

private:
    TempFolder folder_;
    std::string path_;
    ScopedEnvironmentVariable tmp_;
};

// The files under `folder`, as paths relative to it, sorted; subfolders are
// entered, not listed.
std::vector<std::string> filesUnder(const std::string& folder);
// The folders under `folder`, relative and sorted.
std::vector<std::string> foldersUnder(const std::string& folder);
bool folderExists(const std::string& path);

// The bytes of one of the test program's own resources; empty when missing.
std::string resourceBytes(const char* type, const char* name);

// The lines the stand-in engine logged, and clearing them.
std::vector<std::string> engineLog();
void clearEngineLog();

// The bytes an archive entry of the test archives holds (see make_archives.py),
// for its name as stored ("/" separators).
std::string entryContent(const std::string& name);

// For its lifetime, the definitions' writes go to a disk that takes `room`
// bytes more and then fails them with ERROR_DISK_FULL (writing what fits).
class FillingDisk {
public:
    explicit FillingDisk(DWORD room);
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;
    DWORD room() const;  // what the disk still takes

private:
    SlotOverride<decltype(definitionsDisk::WriteFile)> seam_;
};
