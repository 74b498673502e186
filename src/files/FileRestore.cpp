#include "files/FileRestore.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileReplacement.h"
#include "files/PendingDeletion.h"
#include "platform/UniqueHandle.h"
#include "platform/WholeFile.h"
#include "run/MachineActions.h"
#include "run/QuarantineItem.h"

namespace {

constexpr char kNamePrefix[] = "rmx";
// What SetFileAttributes can give back; the rest (folder, compression, ...)
// a file gets otherwise or not at all.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool holdsContent(const char* path, const std::vector<uint8_t>& content) {
    std::string bytes;
    // Also while another program holds it open for reading or writing (a file
    // in use whose deletion waits for the restart).
    return readWholeFile(path, bytes, FILE_SHARE_READ | FILE_SHARE_WRITE) &&
           bytes.size() == content.size() &&
           (content.empty() || std::memcmp(bytes.data(), content.data(), content.size()) == 0);
}

// Makes each missing folder of `folder`, the outermost first; a drive's root
// or a share (\\server\share) is taken as there.
bool makeFolders(MachineActions& actions, const std::string& folder) {
    size_t first = 3;
    if (folder.compare(0, 2, "\\\\") == 0) {
        size_t share = folder.find('\\', 2);
        first = share == std::string::npos ? folder.size() : folder.find('\\', share + 1);
        if (first == std::string::npos) first = folder.size();
    }
    for (size_t at = folder.find('\\', first);; at = folder.find('\\', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (!exists(part) && !actions.createDirectory(part.c_str())) return false;
        if (at == std::string::npos) break;
    }
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILETIME fileTime(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// The content, read back, then the times (after the last write and read, which
// would move them), then the attributes.
bool writeWhole(MachineActions& actions, const char* fresh, const QuarantineItem& item) {
    {
        UniqueFile file(CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD size = static_cast<DWORD>(item.content.size());
        if (!file || (size != 0 && !actions.writeFile(file.get(), item.content.data(), size)) ||
            !FlushFileBuffers(file.get()))
            return false;
    }
    if (!holdsContent(fresh, item.content)) return false;
    {
        UniqueFile file(CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !actions.setFileTimes(file.get(), fileTime(item.creationTime),
                                           fileTime(item.accessTime), fileTime(item.writeTime)))
            return false;
    }
    DWORD attributes = item.attributes & kSettableAttributes;
    return actions.setAttributes(fresh, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

FileRestore putBack(MachineActions& actions, const char* path, const QuarantineItem& item) {
    char folder[MAX_PATH];
    if (item.origin.size() >= MAX_PATH || !folderOf(path, folder) || !makeFolders(actions, folder))
        return FileRestore::NotWritten;
    char fresh[MAX_PATH];
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return FileRestore::NotWritten;
    if (writeWhole(actions, fresh, item) && actions.moveFile(fresh, path))
        return FileRestore::PutBack;
    actions.setAttributes(fresh, FILE_ATTRIBUTE_NORMAL);
    actions.deleteFile(fresh);
    return FileRestore::NotWritten;
}

}  // namespace

FileRestore restoreFile(MachineActions& actions, const QuarantineItem& item) {
    const char* path = item.origin.c_str();
    const DWORD present = GetFileAttributesA(path);
    if (present != INVALID_FILE_ATTRIBUTES &&
        ((present & FILE_ATTRIBUTE_DIRECTORY) || !holdsContent(path, item.content)))
        return FileRestore::OtherFileThere;
    const PendingCancel pending = cancelPendingDeletion(actions, path);
    if (pending == PendingCancel::Failed) return FileRestore::NotCancelled;
    const bool cancelled = pending == PendingCancel::Cancelled;
    if (present != INVALID_FILE_ATTRIBUTES)
        return cancelled ? FileRestore::PutBackAndCancelled : FileRestore::AlreadyInPlace;
    const FileRestore written = putBack(actions, path, item);
    return written == FileRestore::PutBack && cancelled ? FileRestore::PutBackAndCancelled
                                                        : written;
}
