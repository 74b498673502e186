#include "run/RunState.h"

#include <cstring>

namespace {
constexpr size_t kMaxStatusLength = 260;
}  // namespace

uint32_t traceSum(const RunCounters& counters) {
    return counters.processesTerminated + counters.filesRepaired + counters.filesDeleted +
           counters.filesPendingReboot + counters.filesUndeletable + counters.processesLeftRunning +
           counters.systemFilesLeft + counters.systemFilesReplaced + counters.filesInfectedFound +
           counters.processesFound;
}

void RunState::setStatus(const char* text) {
    if (status_ && strlen(text) <= kMaxStatusLength) status_->showStatus(text);
}

void RunState::cancelScan() {
    log.message("The scanning procedure was cancelled.");
    counters.scanCancelled = 1;
}
