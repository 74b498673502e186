#include "registry/RegistryRoot.h"

#include <cstring>

#include "profile/ActiveProfile.h"

bool findRegistryRoot(const char* keyPath, RootedKeyPath& found) {
    if (!keyPath) return false;
    for (const RegistryRoot* row = profile().registryRoots; row && row->root; ++row) {
        size_t length = strlen(row->prefix);
        if (strncmp(keyPath, row->prefix, length) == 0) {
            found.root = row->root;
            found.subKey = keyPath + length;
            return true;
        }
    }
    return false;
}
