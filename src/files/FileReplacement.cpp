#include "files/FileReplacement.h"

#include <windows.h>

#include <cstring>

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
    char aside[MAX_PATH];
    if (!writeAndReadBack(fresh, content) || !putInPlace(folder, path, fresh, aside)) {
        DeleteFileA(fresh);
        return false;
    }
    if (aside[0] != '\0') DeleteFileA(aside);
    return true;
}

bool putInPlace(const char* folder, const char* path, const char* fresh, char (&aside)[MAX_PATH]) {
    aside[0] = '\0';
    bool oldFile = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    if (oldFile && !stepAside(folder, path, aside)) {
        aside[0] = '\0';
        return false;
    }
    if (!MoveFileA(fresh, path)) {
        if (oldFile) MoveFileA(aside, path);
        aside[0] = '\0';
        return false;
    }
    return true;
}

bool copyIntoFolder(const char* source, const char* folder, char (&fresh)[MAX_PATH]) {
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return false;
    if (CopyFileA(source, fresh, FALSE)) return true;
    DeleteFileA(fresh);
    return false;
}

bool folderOf(const char* path, char (&folder)[MAX_PATH]) {
    const char* slash = std::strrchr(path, '\\');
    size_t length = slash ? static_cast<size_t>(slash - path) : 0;
    if (length == 0 || length >= MAX_PATH) return false;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    // A drive's root keeps its backslash.
    if (length == 2 && folder[1] == ':') {
        folder[2] = '\\';
        folder[3] = '\0';
    }
    return true;
}
