#pragma once
#include <windows.h>

// The root key named by the start of a key path, from the profile's
// registryRoots table: the first row whose prefix begins the path, letter case
// included. subKey points into the key path just after the prefix.
struct RootedKeyPath {
    HKEY root;
    const char* subKey;
};

// False when no row's prefix begins the path.
bool findRegistryRoot(const char* keyPath, RootedKeyPath& found);
