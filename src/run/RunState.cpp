#include "run/RunState.h"

RunCounters runCounters = {};
RunOptions runOptions = {};
volatile LONG cancelPromptGuard = -1;

uint32_t traceSum(const RunCounters& counters) {
    return counters.processesTerminated + counters.filesRepaired + counters.filesDeleted +
           counters.filesPendingReboot + counters.filesUndeletable + counters.processesLeftRunning +
           counters.systemFilesLeft + counters.systemFilesReplaced;
}
