#include "platform/CriticalSystemFiles.h"

#include <cstring>

#include "platform/CriticalPaths.h"
#include "platform/PlatformInfo.h"

bool criticalListsOfNT() {
    if (platformInfo.isNT || platformInfo.is9x) return platformInfo.isNT != 0;
    return runningOnNT();
}

bool isCriticalSystemFile(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    CriticalNameList list =
        criticalListsOfNT() ? listOf(kNtCriticalFiles) : listOf(k9xCriticalFiles);
    return findListedPath(path, slash ? slash + 1 : path, list) != ListedPath::No;
}
