#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/ManifestLine.h"
#include "run/QuarantineItem.h"

// The folder that keeps quarantined originals: one item file per original
// ("00000001.rdq", numbered on after those present) and manifest.txt, one line
// per item (run/ManifestLine.h). A power loss at any moment leaves it readable:
// an item is written whole under a temporary name ("00000001.tmp"), flushed,
// then renamed; its manifest line is appended only after that. A reader lists
// only whole lines, so a leftover temporary file, an item renamed but not yet
// listed and a line cut short are all passed over.

// The largest item file stored or read: a restore holds one item in memory.
constexpr size_t kMaxItemFileBytes = 64u * 1024 * 1024;
constexpr char kManifestName[] = "manifest.txt";

enum class StoreOutcome {
    Stored,  // the item file is whole and listed
    NoRoom,  // the size limit, the largest item file or a full disk: nothing is kept
    Failed,  // it could not be written or listed (the folder or share gone, a field
             // beyond the item format's bounds): nothing is kept
};

struct StoreResult {
    StoreOutcome outcome;
    std::string fileName;  // the item file's name when Stored
};

struct ManifestReading {
    bool read = false;  // false: the manifest is there but could not be read
    std::vector<ManifestEntry> entries;
    size_t skippedLines = 0;  // whole lines that are not a manifest line (a cut one ended later)
};

// The points at which a power loss is tried by the tests, in the order a store
// passes them.
enum class QuarantineStep {
    ItemHalfWritten,
    ItemWritten,
    ItemRenamed,
    LineHalfWritten,
    LineWritten
};

// Tests bind these: `step` is called at each point above (a test child ends
// itself there), `WriteFile` writes every byte of the items and the manifest (a
// disk that fills up).
namespace quarantineSeams {
extern void (*step)(QuarantineStep);
extern decltype(&::WriteFile) WriteFile;
}  // namespace quarantineSeams

class QuarantineFolder {
public:
    // Makes the folder, administrators-only on the NT family (its parent must
    // exist), or takes the folder already there as it is. `sizeLimit` bounds the
    // bytes its item files and manifest may take (0: no bound). False when the
    // path is no folder, cannot be made, or is too long for its item files.
    bool create(const std::string& path, uint64_t sizeLimit);
    // Takes a folder that exists, for restoring; makes nothing.
    bool openExisting(const std::string& path);

    // Stores the item tagged under `key`. Only when Stored may the caller change
    // the original.
    StoreResult store(const QuarantineItem& item, const uint8_t (&key)[kItemKeySize]);

    ManifestReading readManifest() const;
    // The bytes of a listed item file (for decodeItem); false when it cannot be
    // read whole or is larger than kMaxItemFileBytes.
    bool readItem(const std::string& fileName, std::vector<uint8_t>& bytes) const;

    const std::string& path() const { return path_; }  // ends with a backslash

private:
    bool adopt(const std::string& path, uint64_t sizeLimit);
    StoreOutcome writeItem(const std::string& temporary, const std::vector<uint8_t>& bytes);
    StoreOutcome appendLine(const std::string& line);

    std::string path_;
    uint64_t limit_ = 0;
    uint64_t used_ = 0;  // by the item files and the manifest
    uint32_t next_ = 1;  // the next item file's number
};
