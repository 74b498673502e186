#include "files/FileSignatures.h"

#include <windows.h>

#include <cstring>

#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"
#include "run/RunState.h"

namespace {

// The windows are read into one small buffer rather than mapped: a mapping
// costs a section, a view and their release for every file, and reading keeps
// memory bounded whatever the file's size.
class WindowReader {
public:
    WindowReader(HANDLE file, uint64_t size) : file_(file), size_(size) {}

    uint64_t size() const { return size_; }

    // The `length` bytes at `start` (at most kSignatureReadRoom), or null when
    // fewer can be read.
    const uint8_t* read(uint64_t start, uint32_t length) {
        // The file pointer places the read: the 95 family reads files only
        // there, and a position passed with the read costs Wine a server request.
        LONG high = static_cast<LONG>(start >> 32);
        if (SetFilePointer(file_, static_cast<LONG>(start), &high, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR)
            return nullptr;
        DWORD got = 0;
        if (!ReadFile(file_, buffer_, length, &got, nullptr) || got != length) return nullptr;
        return buffer_;
    }

private:
    HANDLE file_;
    uint64_t size_;
    uint8_t buffer_[kSignatureReadRoom];
};

// True when the pattern lies wholly inside the `length` bytes at `start`. The
// parts overlap by the pattern's length less one, so a match that crosses from
// one part into the next is whole in the later one.
bool searchWindow(WindowReader& file, uint64_t start, uint32_t length,
                  const FileSignatureEntry& entry) {
    const uint32_t step = kSignatureReadRoom - (entry.patternLength - 1);
    for (uint32_t done = 0;; done += step) {
        uint32_t part = length - done < kSignatureReadRoom ? length - done : kSignatureReadRoom;
        const uint8_t* bytes = file.read(start + done, part);
        if (!bytes) return false;
        if (findPattern(bytes, entry.pattern, part, entry.patternLength)) return true;
        if (done + part == length) return false;
    }
}

enum class EntryResult { Matched, Failed, EndOfGroup };

EntryResult matchEntry(WindowReader& file, const FileSignatureEntry& entry) {
    if (entry.patternLength == 0 || entry.windowLength == 0) return EntryResult::EndOfGroup;
    // A stored pattern never outgrows its room.
    if (entry.patternLength > kPatternRoom) return EntryResult::Failed;
    uint64_t size = file.size();
    if (entry.offset > size) return EntryResult::Failed;
    uint64_t start = entry.fromStart ? entry.offset : size - entry.offset;
    uint64_t available = entry.fromStart ? size - entry.offset : entry.offset;
    if (available > entry.windowLength) available = entry.windowLength;
    if (start >= size || entry.patternLength > available) return EntryResult::Failed;

    uint32_t length = static_cast<uint32_t>(available);
    bool matched;
    if (entry.patternLength == length) {
        const uint8_t* bytes = file.read(start, length);
        matched = bytes && comparePattern(bytes, entry.pattern, length);
    } else {
        matched = searchWindow(file, start, length, entry);
    }
    return matched ? EntryResult::Matched : EntryResult::Failed;
}

bool matchGroup(WindowReader& file, const FileSignatureGroup& group, uint8_t entriesPerGroup) {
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

}  // namespace

bool signaturesMayMatch(uint64_t size) {
    const FileSignatures& signatures = profile().fileSignatures;
    for (uint8_t g = 0; g < signatures.groupCount; ++g) {
        if (size >= signatures.groups[g].minFileSize) return true;
    }
    return false;
}

bool matchFileSignatures(RunState& run, const char* path) {
    if (std::strlen(path) > kMaxScannablePath) {
        run.log.message("The file \"%s\" could not be scanned.", path);
        return false;
    }
    UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file.get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    // A file too small for every group needs no read: no group tests it.
    if (!signaturesMayMatch(size)) return false;

    WindowReader reader(file.get(), size);
    const FileSignatures& signatures = profile().fileSignatures;
    for (uint8_t g = 0; g < signatures.groupCount; ++g) {
        if (matchGroup(reader, signatures.groups[g], signatures.entriesPerGroup)) return true;
    }
    return false;
}
