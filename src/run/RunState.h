#pragma once
#include <windows.h>

#include <cstdint>

#include "run/MachineActions.h"
#include "run/Quarantine.h"
#include "run/RunLog.h"
#include "run/StatusLine.h"

// The run's tallies and flags: zero at the start of each run.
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
    // What a detection-only run found, each left as it was.
    uint32_t filesInfectedFound;
    uint32_t processesFound;
    uint32_t threadsFound;
    uint32_t servicesFound;
    uint32_t registryEntriesToFix;
};

// Sum of the counters that decide whether the threat counts as found; in a
// detection-only run the same findings, left as they were.
uint32_t traceSum(const RunCounters& counters);

// Everything one run keeps: made when the run starts and handed to each
// step, so two runs in one process never share a tally or a log.
class RunState {
public:
    explicit RunState(StatusSink* status = nullptr) : status_(status) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Shows a progress text in the host's status line; a text longer than 260
    // characters is not shown.
    void setStatus(const char* text);
    // Cancel as confirmed in the host: logged, and the walk stops at its next entry.
    void cancelScan();

    RunCounters counters = {};
    RunLog log;
    MachineActions actions;
    Quarantine quarantine;

private:
    StatusSink* status_;
};
