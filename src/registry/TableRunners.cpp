#include "registry/TableRunners.h"

#include "profile/ActiveProfile.h"
#include "registry/DataFix.h"
#include "registry/RemoveRegistryEntry.h"
#include "registry/ValueFixes.h"

int runDnsValueFixes() {
    for (const DnsValueFix* row = profile().dnsValueFixes; row && row->keyPath; ++row)
        removeRegistryEntry(row->keyPath, row->valueName);
    return 1;
}

int runProxyValueFixes() {
    for (const ProxyValueFix* row = profile().proxyValueFixes; row && row->keyPath; ++row)
        setDwordValue(row->keyPath, row->valueName, row->value);
    return 1;
}

int runSearchValueFixes() {
    for (const SearchValueFix* row = profile().searchValueFixes; row && row->keyPath; ++row)
        setStringValue(row->keyPath, row->valueName, row->value);
    return 1;
}

int runRegistryDataFixes() {
    const ThreatProfile& threat = profile();
    for (uint32_t i = 0; threat.registryDataFixes && i < threat.registryDataFixCount; ++i) {
        const RegistryDataFix& row = threat.registryDataFixes[i];
        if (!row.keyPath) break;
        applyDataFix(row);
    }
    return 1;
}
