#include "files/FileDeletion.h"

#include <windows.h>

#include <cstring>

#include "files/InfectedSystemFile.h"
#include "platform/CriticalSystemFiles.h"
#include "platform/UniqueHandle.h"
#include "run/RunState.h"

namespace {

constexpr size_t kMaxDeletablePath = 259;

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
    if (!actions.deleteAtRestart(path)) return DeletionOutcome::Failed;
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
    bool scheduled = run.actions.replaceAtRestart(target, source);
    if (scheduled) run.counters.rebootNeeded = 1;
    return scheduled;
}
