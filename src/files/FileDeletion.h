#pragma once

// Results of a deletion.
constexpr int kDeleted = 1;
constexpr int kDeletionScheduled = -1;
constexpr int kNotDeleted = 0;
// A Windows system file (CriticalSystemFiles.h) is never deleted: it was left
// in place or replaced by the system's protected copy, and that outcome is
// already logged and counted.
constexpr int kSystemFileKept = 2;

// The one way the tool deletes a file: now if it can, otherwise at the next
// start of Windows (setting rebootNeeded). 1 deleted, -1 scheduled, 0 neither,
// 2 a system file kept. Callers log the first three outcomes and keep their
// tallies.
int deleteWithRebootFallback(const char* path);

// Puts `source` in place of `target` at the next start of Windows and sets
// rebootNeeded: MoveFileExA with a source on NT, a "target=source" line in
// WININIT.INI's [rename] section (short names, which its reader needs) on the
// 95 family. False when it cannot be scheduled.
bool replaceAtRestart(const char* target, const char* source);
