#pragma once

class RunState;

// Apply every row of the profile's registry tables, in table order. Each
// returns 1.
int runDnsValueFixes(RunState& run);
int runProxyValueFixes(RunState& run);
int runSearchValueFixes(RunState& run);
int runRegistryDataFixes(RunState& run);
