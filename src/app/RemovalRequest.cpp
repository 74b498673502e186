#include "app/RemovalRequest.h"

#include <windows.h>

#include "app/CommandLine.h"
#include "profile/ActiveProfile.h"

RemovalRequest defaultRequest(const ThreatProfile& threat) {
    RemovalRequest request;
    request.fixRegistry = threat.fixRegistryDefault == 1;
    request.fixShares = threat.fixSharesDefault == 1;
    request.scanMappedDrives = threat.scanMappedDrivesDefault == 1;
    return request;
}

RemovalRequest readRequest() {
    RemovalRequest request = defaultRequest(profile());
    parseCommandLine(GetCommandLineA(), profile().allowDeleteAdminShares != 0, request);
    return request;
}
