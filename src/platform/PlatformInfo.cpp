#include "platform/PlatformInfo.h"

#include "platform/UniqueHandle.h"

PlatformInfo platformInfo = {};

int identifyPlatform() {
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) return 0;
    }
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        platformInfo.isNT = 1;
        if (version.dwMajorVersion <= 4) {
            platformInfo.isNT4 = 1;
            return 1;
        }
        if (version.dwMajorVersion == 5 && version.dwMinorVersion == 0) {
            platformInfo.isWin2000 = 1;
            return 1;
        }
        if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) {
            platformInfo.isWinXP = 1;
            return 1;
        }
        return 0;
    }
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4) {
        platformInfo.is9x = 1;
        switch (version.dwMinorVersion) {
            case 0:
                platformInfo.isWin95 = 1;
                return 1;
            case 10:
                platformInfo.isWin98 = 1;
                return 1;
            case 90:
                platformInfo.isWinME = 1;
                return 1;
            default:
                return 0;
        }
    }
    return 0;
}

bool runningOnNT() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

int readRegistryValue(HKEY root, const char* keyPath, const char* valueName, uint8_t* buffer) {
    UniqueKey key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return 0;
    DWORD size = 1024;
    return RegQueryValueExA(key.get(), valueName, nullptr, nullptr, buffer, &size) == ERROR_SUCCESS
               ? 1
               : 0;
}
