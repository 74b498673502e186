#pragma once
#include <windows.h>

// The library's own version record, filled by every createProcessList call.
const OSVERSIONINFOA& snapshotPlatform();
bool refreshSnapshotPlatform();
inline bool snapshotPlatformIsNT() {
    return snapshotPlatform().dwPlatformId == VER_PLATFORM_WIN32_NT;
}
