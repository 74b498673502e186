#include "platform/CriticalSystemFiles.h"
#include "platform/LazyCalls.h"
#include "run/MachineActions.h"

bool MachineActions::deleteFile(const char* path) {
    if (isCriticalSystemFile(path)) return refuse();
    if (!begin()) return false;
    bool deleted = DeleteFileA(path) != 0;
    return done(deleted, deleted);
}

// A move from a Windows system file's path would leave that path without it.
bool MachineActions::moveFile(const char* from, const char* to) {
    if (isCriticalSystemFile(from)) return refuse();
    if (!begin()) return false;
    bool moved = MoveFileA(from, to) != 0;
    return done(moved, moved);
}

bool MachineActions::copyFile(const char* from, const char* to) {
    if (!begin()) return false;
    bool copied = CopyFileA(from, to, FALSE) != 0;
    return done(copied, copied);
}

bool MachineActions::setAttributes(const char* path, DWORD attributes) {
    if (!begin()) return false;
    bool set = SetFileAttributesA(path, attributes) != 0;
    return done(set, set);
}

bool MachineActions::createDirectory(const char* path) {
    if (!begin()) return false;
    bool made = CreateDirectoryA(path, nullptr) != 0;
    return done(made, made);
}

bool MachineActions::setFileTimes(HANDLE file, const FILETIME& creation, const FILETIME& access,
                                  const FILETIME& write) {
    if (!begin()) return false;
    bool set = SetFileTime(file, &creation, &access, &write) != 0;
    return done(set, set);
}

bool MachineActions::writeFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) {
    if (written) *written = 0;
    if (!begin()) return false;
    DWORD count = 0;
    bool wrote = kernel32::WriteFile(file, bytes, length, &count, nullptr) != 0;
    if (wrote && written) *written = count;
    return done(wrote && count == length, wrote);
}

bool MachineActions::cutFile(HANDLE file) {
    if (!begin()) return false;
    bool cut = SetEndOfFile(file) != 0;
    return done(cut, cut);
}
