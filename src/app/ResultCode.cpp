#include "app/ResultCode.h"

ResultCode resultCode(const RunEnding& ending, const RunCounters& counters) {
    if (!ending.reported) return kResultCancelled;
    if (ending.rightsMissing) return kResultNoRights;
    if (ending.restore.run) {
        if (counters.scanCancelled || ending.restore.unreadable) return kResultCancelled;
        return ending.restore.refused != 0 ? kResultItemsRefused : kResultDone;
    }
    if (ending.detectOnly) {
        if (counters.scanCancelled) return kResultCancelled;
        return counters.threatFound ? kResultFoundNothingChanged : kResultDone;
    }
    if (counters.filesUndeletable != 0 || counters.systemFilesLeft != 0 ||
        counters.processesLeftRunning != 0)
        return kResultInfectedFilesLeft;
    if (counters.scanCancelled) return kResultCancelled;
    if (ending.rebootStarted) return kResultRebootStarted;
    if (counters.rebootNeeded) return kResultRebootRequired;
    return kResultDone;
}
