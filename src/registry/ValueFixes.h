#pragma once
#include <cstdint>

class RunState;

// Both write only a value that exists already (a missing one is never
// created) and log and count only a real change. The key path's root key
// itself is used: HKEY_CURRENT_USER means the current user's hive only.
// "@" names the default value.

// 1 when the value existed and was written as REG_DWORD.
int setDwordValue(RunState& run, const char* keyPath, const char* valueName, uint32_t value);
// 1 when the value existed and was written as REG_SZ.
int setStringValue(RunState& run, const char* keyPath, const char* valueName, const char* text);
