#pragma once
#include "files/FileDeletion.h"

class RunState;

// Settles an infected Windows system file, which is never deleted: on 2000
// and XP, when the system's protected copy (system32\dllcache) exists and does
// not match the signatures, it is put in place now, or at the next start when
// the file is in use; otherwise the file is left where it is. Logs and counts
// the outcome (systemFilesReplaced or systemFilesLeft) and returns
// DeletionOutcome::SystemFileKept.
DeletionOutcome settleInfectedSystemFile(RunState& run, const char* path);
