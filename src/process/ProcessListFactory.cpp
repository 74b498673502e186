#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/NativeLists.h"
#include "process/SnapshotPlatform.h"
#include "process/ToolhelpLists.h"

namespace {

OSVERSIONINFOA libraryVersion = {};

// NT 4.0, Windows 2000 and Windows XP have the native provider.
bool nativeProviderFits(const OSVERSIONINFOA& version) {
    return version.dwMajorVersion < 5 ||
           (version.dwMajorVersion == 5 && version.dwMinorVersion <= 1);
}

// Hands out a non-empty list, or ends it.
ProcessEntry* keepNonEmpty(ProcessEntry* list) {
    if (list && list->isEmpty()) {
        list->destroy();
        return nullptr;
    }
    return list;
}

void enableDebugPrivilegeForSnapshots() {
    HANDLE opened = nullptr;
    if (!advapi32::OpenProcessToken(kernel32::GetCurrentProcess(),
                                    TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return;
    LazyHandle token(opened);
    setTokenPrivilege(token.get(), "SeDebugPrivilege", true, nullptr);
}

}  // namespace

const OSVERSIONINFOA& snapshotPlatform() { return libraryVersion; }

bool refreshSnapshotPlatform() {
    libraryVersion = {};
    libraryVersion.dwOSVersionInfoSize = sizeof(libraryVersion);
    return kernel32::GetVersionExA(&libraryVersion) != FALSE;
}

ProcessEntry* createProcessList(bool nativeOnly) {
    if (!refreshSnapshotPlatform()) return nullptr;
    DWORD platform = libraryVersion.dwPlatformId;
    if (platform == VER_PLATFORM_WIN32_NT) {
        enableDebugPrivilegeForSnapshots();
        if (nativeProviderFits(libraryVersion)) {
            if (ProcessEntry* list = keepNonEmpty(buildNativeProcessList())) return list;
        }
    }
    if ((platform == VER_PLATFORM_WIN32_WINDOWS || platform == VER_PLATFORM_WIN32_NT) &&
        !nativeOnly)
        return keepNonEmpty(buildToolhelpProcessList());
    return nullptr;
}
