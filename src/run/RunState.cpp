#include "run/RunState.h"

RunCounters runCounters = {};

uint32_t traceSum(const RunCounters& counters) {
    return counters.processesTerminated + counters.filesRepaired + counters.filesDeleted +
           counters.filesPendingReboot + counters.filesUndeletable + counters.processesLeftRunning +
           counters.systemFilesLeft + counters.systemFilesReplaced;
}
