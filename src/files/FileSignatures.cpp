#include "files/FileSignatures.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"
#include "run/RunLog.h"

namespace {

constexpr size_t kMaxScannablePath = 259;

DWORD granularity;  // asked once, on first use

DWORD allocationGranularity() {
    if (granularity == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        granularity = info.dwAllocationGranularity;
    }
    return granularity;
}

// Only the window an entry names is mapped, so a file too large for the address
// space is examined all the same, with the result a whole-file view would give.
class WindowedFile {
public:
    WindowedFile(HANDLE mapping, uint64_t size) : mapping_(mapping), size_(size) {}

    // The `length` bytes at `start`, or null when they cannot be mapped.
    const uint8_t* window(uint64_t start, uint32_t length) {
        uint64_t base = start - start % allocationGranularity();
        uint64_t viewLength = start - base + length;
        view_.reset(MapViewOfFile(mapping_, FILE_MAP_READ, static_cast<DWORD>(base >> 32),
                                  static_cast<DWORD>(base), static_cast<SIZE_T>(viewLength)));
        if (!view_) return nullptr;
        return static_cast<const uint8_t*>(view_.get()) + (start - base);
    }

    uint64_t size() const { return size_; }

private:
    HANDLE mapping_;
    uint64_t size_;
    UniqueView view_;
};

enum class EntryResult { Matched, Failed, EndOfGroup };

EntryResult matchEntry(WindowedFile& file, const FileSignatureEntry& entry) {
    if (entry.patternLength == 0 || entry.windowLength == 0) return EntryResult::EndOfGroup;
    uint64_t size = file.size();
    if (entry.offset > size) return EntryResult::Failed;
    uint64_t start = entry.fromStart ? entry.offset : size - entry.offset;
    uint64_t available = entry.fromStart ? size - entry.offset : entry.offset;
    if (available > entry.windowLength) available = entry.windowLength;
    if (start >= size || entry.patternLength > available) return EntryResult::Failed;

    uint32_t length = static_cast<uint32_t>(available);
    const uint8_t* bytes = file.window(start, length);
    if (!bytes) return EntryResult::Failed;
    bool matched = entry.patternLength == length
                       ? comparePattern(bytes, entry.pattern, length)
                       : findPattern(bytes, entry.pattern, length, entry.patternLength) != nullptr;
    return matched ? EntryResult::Matched : EntryResult::Failed;
}

bool matchGroup(WindowedFile& file, const FileSignatureGroup& group, uint8_t entriesPerGroup) {
    if (file.size() < group.minFileSize) return false;
    bool anyMatched = false;
    for (uint8_t i = 0; i < entriesPerGroup; ++i) {
        switch (matchEntry(file, group.entries[i])) {
            case EntryResult::EndOfGroup:
                return anyMatched;
            case EntryResult::Failed:
                return false;
            case EntryResult::Matched:
                anyMatched = true;
                break;
        }
    }
    return anyMatched;
}

// A file smaller than every group's minimum is tested against none of them, so
// it needs no mapping: the answer is the same, without the mapping's cost.
bool anyGroupApplies(const FileSignatures& signatures, uint64_t size) {
    for (uint8_t g = 0; g < signatures.groupCount; ++g) {
        if (size >= signatures.groups[g].minFileSize) return true;
    }
    return false;
}

}  // namespace

bool matchFileSignatures(const char* path) {
    if (std::strlen(path) > kMaxScannablePath) {
        logMessage("The file \"%s\" could not be scanned.", path);
        return false;
    }
    UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file.get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    const FileSignatures& signatures = profile().fileSignatures;
    if (!anyGroupApplies(signatures, size)) return false;
    UniqueHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return false;

    WindowedFile windowed(mapping.get(), size);
    for (uint8_t g = 0; g < signatures.groupCount; ++g) {
        if (matchGroup(windowed, signatures.groups[g], signatures.entriesPerGroup)) return true;
    }
    return false;
}
