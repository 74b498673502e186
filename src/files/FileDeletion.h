#pragma once

// What became of a file the tool set out to delete.
enum class DeletionOutcome {
    Deleted,    // gone now
    Scheduled,  // goes at the next start of Windows
    Failed,     // neither
};

// The one way the tool deletes a file: now if it can, otherwise at the next
// start of Windows (setting rebootNeeded). Callers record the outcome.
DeletionOutcome deleteWithRebootFallback(const char* path);

// The log line of each outcome: a format that takes the path and, in the
// engine's lines, then the threat's name.
struct DeletionLines {
    const char* deleted;
    const char* scheduled;
    const char* failed;
};

// Logs the outcome's line and counts the file as deleted, pending the restart
// or undeletable.
void recordDeletion(DeletionOutcome outcome, const DeletionLines& lines, const char* path,
                    const char* threatName = nullptr);
