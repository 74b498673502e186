#pragma once
#include <windows.h>

#include <cstdint>

// Flags of the running Windows, set by identifyPlatform and never cleared.
struct PlatformInfo {
    uint32_t isNT;
    uint32_t isNT4;
    uint32_t isWin2000;
    uint32_t isWinXP;
    uint32_t is9x;
    uint32_t isWin95;
    uint32_t isWin98;
    uint32_t isWinME;
};

extern PlatformInfo platformInfo;

// Sets the flags; 1 when a known version was recognised (a flag besides isNT or is9x).
int identifyPlatform();

// True when the basic version query reports the NT family; leaves platformInfo alone.
bool runningOnNT();

// Reads one value (any type, at most 1024 bytes) into the caller's 1024-byte buffer.
// 1 when the value was read.
int readRegistryValue(HKEY root, const char* keyPath, const char* valueName, uint8_t* buffer);
