#pragma once
#include <windows.h>

#include <cstdint>

#include "run/RunState.h"

// What the outcome and count lines of the report depend on.
struct OutcomeFacts {
    const char* threatName;
    RunCounters counters;
    bool restoreWarningAccepted;
    bool isNT;
    bool isNT4;
    bool sweepThreads;
    bool handleServices;
    bool fixGuestAccount;
    bool guestRemovedFromAdmins;
    bool guestDisabled;
    bool sharesSecuring;  // fixShares or deleteAdminShares
    uint32_t sharesFound;
    uint32_t sharesSecured;
};

// Reports the outcome text and, when the threat was found, the counts.
// Answers the icon of the final box: MB_ICONERROR when found, else MB_ICONINFORMATION.
UINT reportOutcome(RunState& run, const OutcomeFacts& facts);

// A detection-only run's report: what was found, and that nothing was changed.
// Answers the final box's icon as reportOutcome does.
UINT reportDetection(RunState& run, const char* threatName);
