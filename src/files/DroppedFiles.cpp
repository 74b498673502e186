#include "files/DroppedFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "files/FileDeletion.h"
#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"

namespace {

constexpr size_t kMaxPath = 260;

const DeletionLines kDroppedFileLines = {
    "The file \"%s\" is infected. The file has been deleted.",
    "The file \"%s\" is infected. This file will be deleted by rebooting your system.",
    "The file \"%s\" is infected. The tool could not delete this file.",
};

struct FolderReference {
    const char* text;
    size_t length;
    bool windowsFolder;
};

const FolderReference kReferences[] = {
    {"%system%\\", 9, false},
    {"%windir%\\", 9, true},
    {"%windows%\\", 10, true},
};

}  // namespace

void expandFolderPrefix(const char* path, char* expanded) {
    expandFolderPrefix(path, expanded, FolderSources{GetSystemDirectoryA, GetWindowsDirectoryA});
}

void expandFolderPrefix(const char* path, char* expanded, const FolderSources& sources) {
    size_t pathLength = std::strlen(path);
    expanded[0] = '\0';
    if (pathLength <= kMaxPath) std::memcpy(expanded, path, pathLength + 1);

    for (const FolderReference& reference : kReferences) {
        if (pathLength < reference.length || _strnicmp(path, reference.text, reference.length) != 0)
            continue;
        char folder[kMaxPath + 2] = {};
        UINT folderLength = (reference.windowsFolder ? sources.windowsFolder
                                                     : sources.systemFolder)(folder, kMaxPath);
        if (folderLength == 0 || folderLength >= kMaxPath) return;
        if (folder[folderLength - 1] != '\\') {
            folder[folderLength++] = '\\';
            folder[folderLength] = '\0';
        }
        if (pathLength - reference.length + folderLength <= kMaxPath)
            snprintf(expanded, kExpandedPathRoom, "%s%s", folder, path + reference.length);
        else
            expanded[0] = '\0';
        return;
    }
}

void removeDroppedFiles(RunState& run) {
    for (const char* const* entry = profile().droppedFiles; entry && *entry; ++entry) {
        char path[264];
        expandFolderPrefix(*entry, path);
        // A path that cannot be formed, or is too long for the file calls, would
        // hide a file left on the machine if it were passed over in silence.
        if (path[0] == '\0' || std::strlen(path) >= MAX_PATH) {
            run.log.message(
                "The file \"%s\" could not be checked: its full path is longer than 259 "
                "characters.",
                *entry);
            continue;
        }
        WIN32_FIND_DATAA found;
        UniqueFind search(FindFirstFileA(path, &found));
        if (!search) continue;
        if (run.actions.withholding())
            reportDeletion(run, path,
                           "Detection only: the file \"%s\" was dropped by the threat. A removal "
                           "run would delete it; it was left as it was.");
        else
            recordDeletion(run, deleteInfected(run, path), kDroppedFileLines, path);
    }
}
