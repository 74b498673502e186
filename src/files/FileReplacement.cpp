#include "files/FileReplacement.h"

#include <windows.h>

#include <cstring>

#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"

namespace {

constexpr char kNamePrefix[] = "rmx";

bool writeAndReadBack(MachineActions& actions, const char* path, const std::string& content) {
    {
        UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file ||
            !actions.writeFile(file.get(), content.data(), static_cast<DWORD>(content.size())) ||
            !FlushFileBuffers(file.get()))
            return false;
    }
    std::string written;
    return readWholeFile(path, written) && written == content;
}

// Moves the file out of the way under a new unique name in its folder.
bool stepAside(MachineActions& actions, const char* folder, const char* path,
               char (&aside)[MAX_PATH]) {
    if (!GetTempFileNameA(folder, kNamePrefix, 0, aside)) return false;
    // The name was made as an empty file, which the move must not meet.
    if (actions.deleteFile(aside) && actions.moveFile(path, aside)) return true;
    actions.deleteFile(aside);
    return false;
}

}  // namespace

bool readWholeFile(const char* path, std::string& text, DWORD sharing) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return false;
    text.assign(size, '\0');
    DWORD read = 0;
    return size == 0 || (ReadFile(file.get(), &text[0], size, &read, nullptr) && read == size);
}

bool replaceFileContent(MachineActions& actions, const char* folder, const char* path,
                        const std::string& content) {
    char fresh[MAX_PATH];
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return false;
    char aside[MAX_PATH];
    if (!writeAndReadBack(actions, fresh, content) ||
        !putInPlace(actions, folder, path, fresh, aside)) {
        actions.deleteFile(fresh);
        return false;
    }
    if (aside[0] != '\0') actions.deleteFile(aside);
    return true;
}

bool putInPlace(MachineActions& actions, const char* folder, const char* path, const char* fresh,
                char (&aside)[MAX_PATH]) {
    aside[0] = '\0';
    bool oldFile = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    if (oldFile && !stepAside(actions, folder, path, aside)) {
        aside[0] = '\0';
        return false;
    }
    if (!actions.moveFile(fresh, path)) {
        if (oldFile) actions.moveFile(aside, path);
        aside[0] = '\0';
        return false;
    }
    return true;
}

bool copyIntoFolder(MachineActions& actions, const char* source, const char* folder,
                    char (&fresh)[MAX_PATH]) {
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return false;
    if (actions.copyFile(source, fresh)) return true;
    actions.deleteFile(fresh);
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
