#pragma once

// Apply every row of the profile's registry tables, in table order. Each
// returns 1.
int runDnsValueFixes();
int runProxyValueFixes();
int runSearchValueFixes();
int runRegistryDataFixes();
