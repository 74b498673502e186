#include "files/InfectedSystemFile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "files/FileDeletion.h"
#include "files/FileReplacement.h"
#include "files/FileSignatures.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "run/RunState.h"

namespace {

enum class Replacement { Done, AtRestart, None };

// The protected copy's path: the system folder's dllcache and the file's name.
bool protectedCopyPath(const char* path, char (&copy)[MAX_PATH]) {
    if (!platformInfo.isWin2000 && !platformInfo.isWinXP) return false;
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return false;
    const char* slash = std::strrchr(path, '\\');
    int written = snprintf(copy, sizeof copy, "%s\\dllcache\\%s", folder, slash ? slash + 1 : path);
    return written > 0 && static_cast<size_t>(written) < sizeof copy &&
           GetFileAttributesA(copy) != INVALID_FILE_ATTRIBUTES;
}

// A copy that holds bytes and none of the threat's signatures.
bool cleanAndWhole(RunState& run, const char* path) {
    {
        UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD size = file ? GetFileSize(file.get(), nullptr) : INVALID_FILE_SIZE;
        if (size == INVALID_FILE_SIZE || size == 0) return false;
    }
    return !matchFileSignatures(run, path);
}

// The protected copy is copied next to the file first and checked there, so
// that the bytes put in place are the bytes checked.
Replacement replaceByProtectedCopy(RunState& run, const char* path, const char* copy) {
    char folder[MAX_PATH];
    char fresh[MAX_PATH];
    if (!folderOf(path, folder) || !copyIntoFolder(run.actions, copy, folder, fresh))
        return Replacement::None;
    if (!cleanAndWhole(run, fresh)) {
        run.actions.deleteFile(fresh);
        return Replacement::None;
    }
    char aside[MAX_PATH];
    if (run.actions.replaceFile(folder, path, fresh, aside)) {
        // Where the infected file stepped aside (the 95 family), under a name of its own.
        if (aside[0] != '\0') deleteWithRebootFallback(run, aside);
        return Replacement::Done;
    }
    if (replaceAtRestart(run, path, fresh)) return Replacement::AtRestart;
    run.actions.deleteFile(fresh);
    return Replacement::None;
}

}  // namespace

DeletionOutcome settleInfectedSystemFile(RunState& run, const char* path) {
    char copy[MAX_PATH];
    Replacement replacement =
        protectedCopyPath(path, copy) ? replaceByProtectedCopy(run, path, copy) : Replacement::None;
    switch (replacement) {
        case Replacement::Done:
            run.log.message(
                "The Windows system file \"%s\" is infected. It was replaced by the protected "
                "copy \"%s\".",
                path, copy);
            ++run.counters.systemFilesReplaced;
            break;
        case Replacement::AtRestart:
            run.log.message(
                "The Windows system file \"%s\" is infected. It will be replaced by the "
                "protected copy \"%s\" on next reboot.",
                path, copy);
            ++run.counters.systemFilesReplaced;
            break;
        case Replacement::None:
            run.log.message(
                "The Windows system file \"%s\" is infected. It was not deleted, as Windows "
                "needs it to start: it must be replaced from the installation media.",
                path);
            ++run.counters.systemFilesLeft;
            break;
    }
    return DeletionOutcome::SystemFileKept;
}
