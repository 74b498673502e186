#pragma once
#include <cstdint>

#include "process/SnapshotCursor.h"

// True for a process the system cannot live without: on NT the idle and System
// processes (by their ids: they have no image), a process the system itself
// marks as critical, and the listed images in the system folder; on the 95
// family the listed images in their folders. Never by name alone, except that
// a listed name whose image path cannot be read counts (fail safe). Neither
// the process nor any of its threads is ever suspended or ended.
bool isCriticalProcess(ProcessEntry* process);

// The System process's id on the running NT version: 2 on NT 4.0, 8 on 2000,
// 4 on XP and later.
uint32_t systemProcessId();
