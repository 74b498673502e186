#pragma once
// What extracting a ZIP archive into a folder would write, decided from the
// central directory alone, before any file is opened: which entries are
// written under which names, which folders they need, and whether the archive
// stays within the budget. No Windows types, so that it also builds natively.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ZipReader.h"

namespace zip {

// The budget of one archive, far above any real definitions set (a few dozen
// files and some tens of megabytes): beyond either, the archive is refused
// whole. Records are the directory's records, and separately the files and
// folders the extraction would make.
constexpr uint64_t kMostDeclaredBytes = uint64_t{256} << 20;  // 256 MiB
constexpr size_t kMostRecords = 4096;

enum class Verdict {
    write,        // a file to extract
    folder,       // a folder entry: its folders are made, nothing is written
    unsafeName,   // see isSafeName
    tooLong,      // the path would not fit the folder's room
    unsupported,  // encrypted, or neither stored nor deflated
    outOfBounds,  // the local header or the data lies outside the archive
    overlapping,  // its bytes overlap another entry's
    collision,    // its name, folded, is taken by an earlier entry or a reserved name
};

struct PlannedFile {
    size_t entry;      // index into the directory's entries
    std::string path;  // relative to the folder, "\" separators, as Windows stores it
};

// Only an accepted plan is complete: a refused one is left where the budget
// stopped it (no verdicts at all when the directory alone breaks it).
struct Plan {
    bool accepted = false;             // false: nothing of the archive is written
    std::vector<Verdict> verdicts;     // one per directory entry
    std::vector<std::string> folders;  // relative, parents before children, each once
    std::vector<PlannedFile> files;    // in directory order
    uint64_t bytesToWrite = 0;         // the declared sizes of `files`
    std::string scratchName;           // a root-level name no planned path or reserved name takes
};

// Plans the extraction of `entries` (as readDirectory listed them). A relative
// path longer than `pathRoom` characters is tooLong; `reserved` names files the
// folder already holds (relative paths), which no entry may take. The archive
// is refused when the directory holds more than kMostRecords records, when the
// declared sizes of all records add up to more than kMostDeclaredBytes, or when
// the files and folders to make are more than kMostRecords.
Plan planExtraction(const uint8_t* archive, size_t archiveSize, const std::vector<Entry>& entries,
                    size_t pathRoom, const std::vector<std::string>& reserved);

// A relative path as Windows compares names: "/" as "\", the trailing dots and
// blanks of each part dropped (Windows drops them when it makes the file), and
// ASCII letters upper-cased. Two names with one folded form are one file.
std::string foldedPath(const std::string& path);

// The path Windows makes of a stored name: "\" separators, the trailing dots
// and blanks of each part dropped, letter case kept.
std::string storedPath(const std::string& name);

}  // namespace zip
