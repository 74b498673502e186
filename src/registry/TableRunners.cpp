#include "registry/TableRunners.h"

#include "profile/ActiveProfile.h"
#include "registry/DataFix.h"
#include "registry/RemoveRegistryEntry.h"
#include "registry/ValueFixes.h"
#include "run/RunState.h"

int runDnsValueFixes(RunState& run) {
    for (const DnsValueFix* row = profile().dnsValueFixes; row && row->keyPath; ++row)
        removeRegistryEntry(run, row->keyPath, row->valueName);
    return 1;
}

int runProxyValueFixes(RunState& run) {
    for (const ProxyValueFix* row = profile().proxyValueFixes; row && row->keyPath; ++row)
        setDwordValue(run, row->keyPath, row->valueName, row->value);
    return 1;
}

int runSearchValueFixes(RunState& run) {
    for (const SearchValueFix* row = profile().searchValueFixes; row && row->keyPath; ++row)
        setStringValue(run, row->keyPath, row->valueName, row->value);
    return 1;
}

int runRegistryDataFixes(RunState& run) {
    const ThreatProfile& threat = profile();
    for (uint32_t i = 0; threat.registryDataFixes && i < threat.registryDataFixCount; ++i) {
        const RegistryDataFix& row = threat.registryDataFixes[i];
        if (!row.keyPath) break;
        applyDataFix(run, row);
    }
    return 1;
}
