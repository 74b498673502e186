#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What unpacking put on disk, so that exactly that is taken away again.
struct ExtractedFiles {
    std::vector<std::string> files;    // every file written in full, as full paths
    std::vector<std::string> folders;  // every folder made, parents first
};

// The name of the archive's own copy in the definitions folder.
constexpr char kArchiveCopyName[] = "defs.dat";

enum class Unpacking {
    done,            // the copy is written and the entries the plan accepted are extracted
    refused,         // the copy is written; the archive is beyond its budget, nothing extracted
    noArchiveFile,   // the copy could not be created; nothing was written
    noRoom,          // the disk lacks room for the copy and the entries; nothing was written
    stoppedWriting,  // a write failed (the disk filled up): everything written is gone again
};

// Unpacks the archive that lies in memory (`archive`, `size` bytes; the
// program's own resource) into `folder`, which ends with a backslash and which
// this run made empty: first the copy "defs.dat", then every entry that
// zip::planExtraction accepts, under the path it plans. The whole plan is made
// before any file is opened; the disk must hold the copy, the entries and some
// room to spare (for the log and WININIT.INI). Each entry is written under a
// scratch name and renamed into place, never over an existing file, only once
// its data is complete and its CRC-32 holds; an entry that fails is simply
// missing. Adds what it wrote to `written`.
Unpacking unpackDefinitions(const uint8_t* archive, size_t size, const std::string& folder,
                            ExtractedFiles& written);

// True when the open `file` holds exactly the bytes of the entry that
// unpackDefinitions extracts into `folder` as `relativePath` (letter case
// aside), and nothing more. The file pointer is left at its end.
bool holdsEntry(HANDLE file, const uint8_t* archive, size_t size, const std::string& folder,
                const std::string& relativePath);

// Deletes the files of `written`, then removes its folders, deepest first; a
// folder that still holds something stays.
void removeExtracted(const ExtractedFiles& written);

// The writes and the free-space query of unpacking. Tests bind them to
// routines of their own, for a disk that fills up.
namespace definitionsDisk {
extern decltype(&::WriteFile) WriteFile;
extern decltype(&::GetDiskFreeSpaceA) GetDiskFreeSpaceA;
}  // namespace definitionsDisk
