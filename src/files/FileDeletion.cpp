#include "files/FileDeletion.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/FileReplacement.h"
#include "files/InfectedSystemFile.h"
#include "files/WininitText.h"
#include "platform/CriticalSystemFiles.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "run/RunState.h"

namespace {

constexpr size_t kMaxDeletablePath = 259;
constexpr size_t kMaxWindowsFolder = 247;

using RenameEditor = RenameEdit (*)(std::string& text, const std::string& key,
                                    const std::string& value);

RenameEdit deletionEdit(std::string& text, const std::string&, const std::string& path) {
    return scheduleDeletionIn(text, path);
}

// The 95 family deletes the files named under [rename] as NUL=path at start-up.
// The file also holds other programs' pending renames: it is edited, never
// rewritten from scratch, and replaced so that it is complete at every moment.
// (A profile-string write would replace the NUL entry already pending.)
// WININIT.INI is carried out before long names exist, and a line that names a
// file by its long name is ignored: the 95 family's lines use short names.
bool shortPathOf(const char* path, char (&shortPath)[MAX_PATH]) {
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    return length != 0 && length < sizeof shortPath;
}

bool scheduleOn9x(MachineActions& actions, RenameEditor edit, const std::string& key,
                  const std::string& value) {
    char folder[MAX_PATH + 1] = {};
    UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length > kMaxWindowsFolder) return false;
    char iniPath[MAX_PATH + 1];
    snprintf(iniPath, sizeof iniPath, "%s\\WININIT.INI", folder);
    actions.writeProfileString(nullptr, nullptr, nullptr, iniPath);  // flushes a cached copy
    std::string text;
    if (!readWholeFile(iniPath, text) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    switch (edit(text, key, value)) {
        case RenameEdit::AlreadyScheduled:
            return true;
        case RenameEdit::Refused:
            return false;
        case RenameEdit::Added:
            break;
    }
    return replaceFileContent(actions, folder, iniPath, text);
}

}  // namespace

DeletionOutcome deleteWithRebootFallback(RunState& run, const char* path) {
    if (std::strlen(path) > kMaxDeletablePath) {
        run.log.message(
            "The viral file \"%s\" could not be deleted. You should manually delete this file.",
            path);
        return DeletionOutcome::Failed;
    }
    if (isCriticalSystemFile(path)) return settleInfectedSystemFile(run, path);
    MachineActions& actions = run.actions;
    actions.setAttributes(path, FILE_ATTRIBUTE_NORMAL);
    if (actions.deleteFile(path)) return DeletionOutcome::Deleted;
    char shortPath[MAX_PATH] = {};
    bool scheduled = platformInfo.isNT
                         ? actions.moveAtRestart(path, nullptr, 0)
                         : shortPathOf(path, shortPath) &&
                               scheduleOn9x(actions, deletionEdit, std::string(), shortPath);
    if (!scheduled) return DeletionOutcome::Failed;
    run.counters.rebootNeeded = 1;
    return DeletionOutcome::Scheduled;
}

DeletionOutcome deleteInfected(RunState& run, const char* path) {
    if (run.quarantine.keepFile(path) == KeepOutcome::NotKept) return DeletionOutcome::NotKept;
    return deleteWithRebootFallback(run, path);
}

bool keepBeforeChange(RunState& run, const char* path) {
    if (run.quarantine.keepFile(path) != KeepOutcome::NotKept) return true;
    recordDeletion(run, DeletionOutcome::NotKept, DeletionLines{}, path);
    return false;
}

void recordDeletion(RunState& run, DeletionOutcome outcome, const DeletionLines& lines,
                    const char* path, const char* threatName) {
    switch (outcome) {
        case DeletionOutcome::Deleted:
            run.log.message(lines.deleted, path, threatName);
            ++run.counters.filesDeleted;
            break;
        case DeletionOutcome::Scheduled:
            run.log.message(lines.scheduled, path, threatName);
            ++run.counters.filesPendingReboot;
            break;
        case DeletionOutcome::Failed:
            run.log.message(lines.failed, path, threatName);
            ++run.counters.filesUndeletable;
            break;
        case DeletionOutcome::SystemFileKept:
            break;
        case DeletionOutcome::NotKept:
            run.log.message(
                "The file \"%s\" was left as it was: it could not be kept in the quarantine.",
                path);
            ++run.counters.filesUndeletable;
            break;
    }
}

namespace {

// In use: another program holds it open, so it cannot be opened for this
// program alone. Opened for reading only, the file is not changed.
bool inUse(const char* path) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

void keepCopy(RunState& run, const char* path) {
    if (run.quarantine.keepFile(path) == KeepOutcome::NotKept)
        run.log.message("The file \"%s\" could not be kept in the quarantine.", path);
}

void reportDeletion(RunState& run, const char* path, const char* line) {
    keepCopy(run, path);
    ++run.counters.filesInfectedFound;
    if (isCriticalSystemFile(path))
        run.log.message(
            "Detection only: the Windows system file \"%s\" is infected. A removal run would not "
            "delete it; it was left as it was.",
            path);
    else if (inUse(path))
        run.log.message(
            "Detection only: the file \"%s\" is infected and in use. A removal run would delete "
            "it at the next restart; it was left as it was.",
            path);
    else
        run.log.message(line, path);
}

bool replaceAtRestart(RunState& run, const char* target, const char* source) {
    bool scheduled;
    if (platformInfo.isNT) {
        scheduled = run.actions.moveAtRestart(source, target, MOVEFILE_REPLACE_EXISTING);
    } else {
        char shortTarget[MAX_PATH] = {};
        char shortSource[MAX_PATH] = {};
        scheduled = shortPathOf(target, shortTarget) && shortPathOf(source, shortSource) &&
                    scheduleOn9x(run.actions, scheduleReplacementIn, shortTarget, shortSource);
    }
    if (scheduled) run.counters.rebootNeeded = 1;
    return scheduled;
}
