#pragma once

class RunState;

// Removes one registry entry wherever it lives and logs each removal.
// valueName: "" removes the key itself, "@" the default value, "allvalues" (any
// letter case) the key's first value, anything else the value of that name.
// A path under HKEY_CURRENT_USER is applied to every hive under HKEY_USERS and,
// on the NT family, to the hives of users who are not logged on.
void removeRegistryEntry(RunState& run, const char* keyPath, const char* valueName);
