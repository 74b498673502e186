#pragma once
#include <cstdint>

#include "run/RunState.h"

// How a start of the program ended, beyond what the counters say.
struct RunEnding {
    bool reported = false;       // a run reached its report
    bool rightsMissing = false;  // the run stopped for lack of administrator rights
    bool rebootStarted = false;  // Windows accepted the tool's restart request
    // A share password prompt was not confirmed: the run ended before it
    // changed anything, and Start may be used again.
    bool passwordsDeclined = false;
    RunCounters counters = {};  // the run's tallies as it ended
    bool detectOnly = false;    // a detection-only run: nothing was changed
};

// The exit codes of /RESULTCODE, the ones deployment systems already act on.
enum ResultCode : uint32_t {
    kResultDone = 0,                 // nothing found, or everything removed
    kResultInfectedFilesLeft = 1,    // partly removed: files that could neither be deleted nor
                                     // scheduled, infected system files or processes left
    kResultFoundNothingChanged = 2,  // detection only: the threat was found, nothing changed
    kResultNoRights = 5,             // no administrator rights: nothing was done
    kResultCancelled = 1223,         // the run was cancelled, or none was completed
    kResultRebootStarted = 1641,     // removed; the tool started the restart
    kResultRebootRequired = 3010,    // removed; a restart finishes it, and was not done
};

// The most urgent code that applies: no rights, files left, cancelled, restart
// started, restart required; otherwise done.
ResultCode resultCode(const RunEnding& ending, const RunCounters& counters);
