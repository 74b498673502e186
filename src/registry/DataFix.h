#pragma once
#include "profile/ThreatProfile.h"

class RunState;

// Rewrites a value whose data contains, equals, lacks or differs from the
// row's pattern (kinds 1 to 4; bit 0x100 ignores letter case). 1 when the
// value was rewritten; a failed write is logged.
int applyDataFix(RunState& run, const RegistryDataFix& fix);
