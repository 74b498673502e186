#pragma once

class MachineActions;

enum class PendingCancel {
    NotPending,  // no deletion or replacement of the file was scheduled
    Cancelled,   // the scheduled deletion or replacement is taken back
    Failed,      // one may be scheduled and it could not be taken back
};

// Takes back the deletion of `path` scheduled for the next start: on the NT
// family its pair in PendingFileRenameOperations, on the 95 family its NUL=
// line in WININIT.INI's [rename] section (by the file's short or long path).
// A replacement of the file scheduled there (a pair or line with the path as
// its target) is taken back too, and the copy beside it that it would have
// moved into place deleted: a file put back would otherwise be overwritten.
PendingCancel cancelPendingDeletion(MachineActions& actions, const char* path);
