#include "files/FileDeletion.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "run/RunLog.h"
#include "run/RunState.h"

namespace {

constexpr size_t kMaxDeletablePath = 259;
constexpr size_t kMaxWindowsFolder = 247;

using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);

// Windows 95 lacks a working MoveFileExA, so it is found at run time, never imported.
bool scheduleOnNT(const char* path) {
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (!kernel) return false;
    auto moveFileEx = reinterpret_cast<MoveFileExFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "MoveFileExA")));
    if (!moveFileEx) return false;
    return moveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool readWholeFile(const char* path, std::string& text) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return false;
    text.resize(size);
    DWORD read = 0;
    return size == 0 || (ReadFile(file.get(), &text[0], size, &read, nullptr) && read == size);
}

bool replaceWholeFile(const char* path, const std::string& text) {
    UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file &&
           WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// A profile-string write would replace the NUL entry already pending, and that
// file would then never be deleted: a further entry goes in as a line of its own.
bool addRenameLine(const char* iniPath, const char* path) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, iniPath);  // flushes a cached copy
    std::string text;
    if (!readWholeFile(iniPath, text)) return false;
    size_t line = 0;
    while (_strnicmp(text.c_str() + line, "[rename]", 8) != 0) {
        size_t next = text.find('\n', line);
        if (next == std::string::npos) return false;
        line = next + 1;
    }
    std::string entry = std::string("NUL=") + path + "\r\n";
    size_t lineEnd = text.find('\n', line);
    if (lineEnd == std::string::npos)
        text += "\r\n" + entry;
    else
        text.insert(lineEnd + 1, entry);
    return replaceWholeFile(iniPath, text);
}

// The 95 family deletes the files named under [rename] as NUL=path at start-up.
bool scheduleOn9x(const char* path) {
    char folder[MAX_PATH + 1] = {};
    UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length > kMaxWindowsFolder) return false;
    char iniPath[MAX_PATH + 1];
    snprintf(iniPath, sizeof iniPath, "%s\\WININIT.INI", folder);
    char pending[MAX_PATH + 1] = {};
    GetPrivateProfileStringA("rename", "NUL", "", pending, sizeof pending, iniPath);
    if (pending[0] != '\0' && lstrcmpiA(pending, path) != 0) return addRenameLine(iniPath, path);
    return WritePrivateProfileStringA("rename", "NUL", path, iniPath) != 0;
}

}  // namespace

int deleteWithRebootFallback(const char* path) {
    if (std::strlen(path) > kMaxDeletablePath) {
        logMessage(
            "The viral file \"%s\" could not be deleted. You should manually delete this file.",
            path);
        return 0;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path)) return 1;
    bool scheduled = platformInfo.isNT ? scheduleOnNT(path) : scheduleOn9x(path);
    if (!scheduled) return 0;
    runCounters.rebootNeeded = 1;
    return -1;
}
