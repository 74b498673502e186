#pragma once
#include <cstdint>

// Who a process is, as a process list gives it: its id, its file name and the
// full path of its image (null when it cannot be read).
struct ProcessIdentity {
    uint32_t processId;
    const char* name;
    const char* imagePath;
};

// True for a process the system cannot live without: on NT the idle and System
// processes (by their ids: they have no image), a process the system itself
// marks as critical, and the listed images in the system folder; on the 95
// family the listed images in their folders (CriticalNames.h). Never by name
// alone, except that a listed name whose image path cannot be read counts,
// as does a process of which neither is known (fail safe). Neither the process
// nor any of its threads is ever suspended or ended.
bool isCriticalProcess(const ProcessIdentity& process);

// The System process's id on the running NT version: 2 on NT 4.0, 8 on 2000,
// 4 on XP and later.
uint32_t systemProcessId();
