#pragma once
#include <windows.h>

#include <cstdint>

// Process-wide tallies and flags of the run: zero at start, never reset.
struct RunCounters {
    uint32_t filesScanned;
    uint32_t filesDeleted;
    uint32_t filesRepaired;
    uint32_t filesUndeletable;
    uint32_t filesPendingReboot;
    uint32_t processesTerminated;
    uint32_t threadsTerminated;
    uint32_t registryEntriesFixed;
    uint32_t servicesStopped;
    uint32_t servicesRemoved;
    uint32_t rebootNeeded;
    uint32_t scanCancelled;
    uint32_t threatFound;
    // What a wrong verdict must never touch: viral processes Windows cannot run
    // without, left running; infected Windows system files left in place, or
    // replaced by the system's protected copy (now or at the next start).
    uint32_t processesLeftRunning;
    uint32_t systemFilesLeft;
    uint32_t systemFilesReplaced;
};

extern RunCounters runCounters;

// Sum of the counters that decide whether the threat counts as found.
uint32_t traceSum(const RunCounters& counters);
