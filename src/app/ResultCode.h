#pragma once
#include <cstdint>

#include "run/RunState.h"

// What a restore run (/RESTORE=) did with the quarantine's items.
struct RestoreTally {
    bool run = false;         // the start was a restore, not a removal
    bool unreadable = false;  // the quarantine could not be read: nothing was done
    uint32_t putBack = 0;     // files, registry values and keys written back
    uint32_t alreadyInPlace = 0;
    uint32_t refused = 0;  // items left as they were (records that cannot be
                           // restored are none of these)
};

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
    RestoreTally restore;
};

// The exit codes of /RESULTCODE, the ones deployment systems already act on.
enum ResultCode : uint32_t {
    kResultDone = 0,                 // nothing found, or everything removed
    kResultInfectedFilesLeft = 1,    // partly removed: files that could neither be deleted nor
                                     // scheduled, infected system files or processes left
    kResultFoundNothingChanged = 2,  // detection only: the threat was found, nothing changed
    kResultNoRights = 5,             // no administrator rights: nothing was done
    kResultItemsRefused = 13,        // restore: some item was refused and left as it was
    kResultCancelled = 1223,         // the run was cancelled, or none was completed
    kResultRebootStarted = 1641,     // removed; the tool started the restart
    kResultRebootRequired = 3010,    // removed; a restart finishes it, and was not done
};

// The most urgent code that applies: no rights, files left, cancelled, restart
// started, restart required; otherwise done. A restore: no rights, not
// completed (cancelled, or the quarantine unreadable), items refused; otherwise
// done.
ResultCode resultCode(const RunEnding& ending, const RunCounters& counters);
