#include "files/FileReplacement.h"

#include <windows.h>

#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"

namespace {

constexpr char kNamePrefix[] = "rmx";

bool writeAndReadBack(const char* path, const std::string& content) {
    {
        UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file ||
            !kernel32::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                                 &written, nullptr) ||
            written != content.size() || !FlushFileBuffers(file.get()))
            return false;
    }
    std::string written;
    return readWholeFile(path, written) && written == content;
}

// Moves the file out of the way under a new unique name in its folder.
bool stepAside(const char* folder, const char* path, char (&aside)[MAX_PATH]) {
    if (!GetTempFileNameA(folder, kNamePrefix, 0, aside)) return false;
    // The name was made as an empty file, which the move must not meet.
    if (DeleteFileA(aside) && MoveFileA(path, aside)) return true;
    DeleteFileA(aside);
    return false;
}

}  // namespace

bool readWholeFile(const char* path, std::string& text) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return false;
    text.assign(size, '\0');
    DWORD read = 0;
    return size == 0 || (ReadFile(file.get(), &text[0], size, &read, nullptr) && read == size);
}

bool replaceFileContent(const char* folder, const char* path, const std::string& content) {
    char fresh[MAX_PATH];
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return false;
    if (!writeAndReadBack(fresh, content)) {
        DeleteFileA(fresh);
        return false;
    }
    char aside[MAX_PATH] = {};
    bool oldFile = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    if (oldFile && !stepAside(folder, path, aside)) {
        DeleteFileA(fresh);
        return false;
    }
    if (!MoveFileA(fresh, path)) {
        if (oldFile) MoveFileA(aside, path);
        DeleteFileA(fresh);
        return false;
    }
    if (oldFile) DeleteFileA(aside);
    return true;
}
