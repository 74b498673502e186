#pragma once

class RunState;

// What became of a file the tool set out to delete.
enum class DeletionOutcome {
    Deleted,    // gone now
    Scheduled,  // goes at the next start of Windows
    Failed,     // neither
    // A Windows system file (CriticalSystemFiles.h) is never deleted: it was
    // left in place or replaced by the system's protected copy, and that
    // outcome is already logged and counted.
    SystemFileKept,
    // The run keeps originals in a quarantine and this one could not be kept:
    // it was left exactly as it was.
    NotKept,
};

// The one way the tool deletes a file: now if it can, otherwise at the next
// start of Windows (setting rebootNeeded). Callers record the outcome.
DeletionOutcome deleteWithRebootFallback(RunState& run, const char* path);

// An infected original: kept in the run's quarantine first (when there is
// one), then deleted as above; left as it is when it cannot be kept.
DeletionOutcome deleteInfected(RunState& run, const char* path);

// Keeps the infected original before the run changes it in place (a repair);
// false, with its line logged and the file counted as left, when the run keeps
// originals and this one could not be kept.
bool keepBeforeChange(RunState& run, const char* path);

// The log line of each outcome: a format that takes the path and, in the
// engine's lines, then the threat's name.
struct DeletionLines {
    const char* deleted;
    const char* scheduled;
    const char* failed;
};

// Logs the outcome's line and counts the file as deleted, pending the restart
// or undeletable; a kept system file has been logged and counted already.
void recordDeletion(RunState& run, DeletionOutcome outcome, const DeletionLines& lines,
                    const char* path, const char* threatName = nullptr);

// What a detection-only run says of a file a removal run would delete, which it
// leaves as it is: `line` (a format taking the path) when the file could go
// now, another line when it is in use now (it would go at the next start) or
// is a Windows system file (it would be kept). Counts it as an infected file found.
void reportDeletion(RunState& run, const char* path, const char* line);

// A detection-only run with a quarantine copies each infected file into it.
void keepCopy(RunState& run, const char* path);

// Puts `source` in place of `target` at the next start of Windows and sets
// rebootNeeded: MoveFileExA with a source on NT, a "target=source" line in
// WININIT.INI's [rename] section (short names, which its reader needs) on the
// 95 family. False when it cannot be scheduled.
bool replaceAtRestart(RunState& run, const char* target, const char* source);
