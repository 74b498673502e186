#include "files/FileReplacement.h"

#include <windows.h>

#include <cstring>

#include "run/MachineActions.h"

namespace {

constexpr char kNamePrefix[] = "rmx";

}  // namespace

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
