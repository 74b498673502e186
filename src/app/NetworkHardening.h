#pragma once
#include "app/Report.h"

class RunState;

// What the network step takes from the request.
struct NetworkSettings {
    bool fixShares;
    bool deleteAdminShares;
    const char* rwPassword;
    const char* roPassword;
};

// After a run that found the threat: on NT the Guest account (where the
// profile asks for it) and share securing in the NT form; on the Windows 95
// family share securing in its form. Puts the results into the report's facts.
void hardenNetwork(RunState& run, const NetworkSettings& settings, OutcomeFacts& facts);
