#pragma once

class MachineActions;

enum class PendingCancel {
    NotPending,  // no deletion of the file was scheduled
    Cancelled,   // the scheduled deletion is taken back
    Failed,      // one may be scheduled and it could not be taken back
};

// Takes back the deletion of `path` scheduled for the next start: on the NT
// family its pair in PendingFileRenameOperations, on the 95 family its NUL=
// line in WININIT.INI's [rename] section (by the file's short or long path).
PendingCancel cancelPendingDeletion(MachineActions& actions, const char* path);
