// Putting a whole file in another's place, now or at the next start of Windows.
#include <windows.h>

#include "platform/CriticalSystemFiles.h"
#include "platform/EntryLookup.h"
#include "platform/LazyCalls.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "platform/WholeFile.h"
#include "platform/WininitFile.h"
#include "platform/WininitText.h"
#include "run/MachineActions.h"

namespace {

constexpr char kNamePrefix[] = "rmx";

// Windows 95 lacks a working MoveFileExA, so it is found at run time, never imported.
bool moveFileEx(const char* from, const char* to, DWORD flags) {
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    decltype(&::MoveFileExA) routine;
    if (!kernel || !lookUp(kernel, "MoveFileExA", routine)) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    return routine(from, to, flags) != 0;
}

// NT's one step, which never leaves the path without a file. A read-only
// file is made writable for it, and keeps its attribute when the step fails.
bool replaceInOneStep(const char* path, const char* fresh) {
    DWORD attributes = GetFileAttributesA(path);
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (moveFileEx(fresh, path, MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD error = GetLastError();
    if (readOnly) SetFileAttributesA(path, attributes);
    SetLastError(error);
    return false;
}

// The old file steps aside under a new unique name in its folder, then the new
// one takes its place; the old one is put back when it cannot.
bool replaceByStepAside(const char* folder, const char* path, const char* fresh,
                        char (&aside)[MAX_PATH]) {
    if (!GetTempFileNameA(folder, kNamePrefix, 0, aside)) {
        aside[0] = '\0';
        return false;
    }
    // The name was made as an empty file, which the move must not meet.
    if (!DeleteFileA(aside) || !MoveFileA(path, aside)) {
        DeleteFileA(aside);
        aside[0] = '\0';
        return false;
    }
    if (MoveFileA(fresh, path)) return true;
    DWORD error = GetLastError();
    MoveFileA(aside, path);
    aside[0] = '\0';
    SetLastError(error);
    return false;
}

bool replaceWhole(const char* folder, const char* path, const char* fresh,
                  char (&aside)[MAX_PATH]) {
    aside[0] = '\0';
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return MoveFileA(fresh, path) != 0;
    if (platformInfo.isNT && replaceInOneStep(path, fresh)) return true;
    // A Windows system file NT would not replace (it is in use) stays whole at
    // its path: the caller replaces it at the next start.
    if (platformInfo.isNT && isCriticalSystemFile(path)) return false;
    return replaceByStepAside(folder, path, fresh, aside);
}

bool writeAndReadBack(const char* path, const std::string& content) {
    {
        UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD length = static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!file || !kernel32::WriteFile(file.get(), content.data(), length, &written, nullptr) ||
            written != length || !FlushFileBuffers(file.get()))
            return false;
    }
    std::string back;
    return readWholeFile(path, back) && back == content;
}

bool replaceContentNow(const char* folder, const char* path, const std::string& content) {
    char fresh[MAX_PATH];
    if (!GetTempFileNameA(folder, kNamePrefix, 0, fresh)) return false;
    char aside[MAX_PATH];
    if (!writeAndReadBack(fresh, content) || !replaceWhole(folder, path, fresh, aside)) {
        DeleteFileA(fresh);
        return false;
    }
    if (aside[0] != '\0') DeleteFileA(aside);
    return true;
}

bool shortPathOf(const char* path, char (&shortPath)[MAX_PATH]) {
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    return length != 0 && length < sizeof shortPath;
}

using RenameEditor = RenameEdit (*)(std::string& text, const std::string& key,
                                    const std::string& value);

RenameEdit deletionEdit(std::string& text, const std::string&, const std::string& path) {
    return scheduleDeletionIn(text, path);
}

// The 95 family carries out WININIT.INI's [rename] lines at start-up. The file
// also holds other programs' pending renames: it is edited, never rewritten
// from scratch, and replaced so that it is complete at every moment. (A
// profile-string write would replace the NUL entry already pending.)
bool scheduleOn9x(RenameEditor edit, const std::string& key, const std::string& value) {
    WininitFile ini;
    std::string text;
    if (readWininit(ini, text) == WininitRead::Failed) return false;
    switch (edit(text, key, value)) {
        case RenameEdit::AlreadyScheduled:
            return true;
        case RenameEdit::Refused:
            return false;
        case RenameEdit::Added:
            break;
    }
    return replaceContentNow(ini.folder, ini.path, text);
}

}  // namespace

bool MachineActions::replaceFile(const char* folder, const char* path, const char* fresh,
                                 char (&aside)[MAX_PATH]) {
    aside[0] = '\0';
    if (!begin()) return false;
    bool replaced = replaceWhole(folder, path, fresh, aside);
    return done(replaced, replaced);
}

bool MachineActions::replaceContent(const char* folder, const char* path,
                                    const std::string& content) {
    if (!begin()) return false;
    bool replaced = replaceContentNow(folder, path, content);
    return done(replaced, replaced);
}

bool MachineActions::deleteAtRestart(const char* path) {
    if (isCriticalSystemFile(path)) return refuse();
    if (!begin()) return false;
    char shortPath[MAX_PATH] = {};
    bool scheduled = platformInfo.isNT ? moveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)
                                       : shortPathOf(path, shortPath) &&
                                             scheduleOn9x(deletionEdit, std::string(), shortPath);
    return done(scheduled, scheduled);
}

// Moving a Windows system file onto another path would take it away from its own.
bool MachineActions::replaceAtRestart(const char* path, const char* source) {
    if (isCriticalSystemFile(source)) return refuse();
    if (!begin()) return false;
    char shortTarget[MAX_PATH] = {};
    char shortSource[MAX_PATH] = {};
    bool scheduled =
        platformInfo.isNT
            ? moveFileEx(source, path, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)
            : shortPathOf(path, shortTarget) && shortPathOf(source, shortSource) &&
                  scheduleOn9x(scheduleReplacementIn, shortTarget, shortSource);
    return done(scheduled, scheduled);
}
