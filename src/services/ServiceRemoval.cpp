#include "services/ServiceRemoval.h"

#include "profile/ActiveProfile.h"
#include "run/RunState.h"
#include "services/ServiceMatching.h"
#include "services/UniqueServiceHandle.h"

namespace {

constexpr DWORD kManagerAccess = DELETE | SC_MANAGER_ENUMERATE_SERVICE;
constexpr DWORD kServiceAccess = DELETE | SERVICE_STOP;
constexpr DWORD kEnumeratedTypes = SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER |
                                   SERVICE_RECOGNIZER_DRIVER | SERVICE_WIN32_OWN_PROCESS |
                                   SERVICE_WIN32_SHARE_PROCESS;

void stopService(RunState& run, SC_HANDLE service, ENUM_SERVICE_STATUSA& record) {
    if (run.actions.stopService(service, &record.ServiceStatus)) {
        ++run.counters.servicesStopped;
        run.log.message("The \"%s\" service was stopped.", record.lpDisplayName);
        return;
    }
    // A service that is already stopped or stopping needs no word; any other
    // is left to the process sweep that follows this pass.
    DWORD state = record.ServiceStatus.dwCurrentState;
    if (state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING)
        run.log.message("The \"%s\" service could not be stopped.  Its process will be terminated.",
                        record.lpDisplayName);
}

void deleteService(RunState& run, SC_HANDLE service, const ENUM_SERVICE_STATUSA& record) {
    if (run.actions.deleteService(service)) {
        ++run.counters.servicesRemoved;
        run.log.message("The \"%s\" service was deleted.", record.lpDisplayName);
    } else if (kernel32::GetLastError() == ERROR_ACCESS_DENIED) {
        run.log.message("Insufficient privileges to delete the \"%s\".", record.lpDisplayName);
    }
}

// A detection-only run names what each pass would do, and counts the service
// in the first pass that acts on it.
void reportService(RunState& run, const ServiceFix& fix, const ENUM_SERVICE_STATUSA& record,
                   int pass) {
    uint32_t actions = fix.passMask & static_cast<uint32_t>(pass);
    if ((fix.passMask & (static_cast<uint32_t>(pass) - 1)) == 0) ++run.counters.servicesFound;
    if (actions & 1)
        run.log.message(
            "Detection only: the \"%s\" service is viral. A removal run would stop it; it was "
            "left as it was.",
            record.lpDisplayName);
    if (actions & 2)
        run.log.message(
            "Detection only: the \"%s\" service is viral. A removal run would delete it; it was "
            "left as it was.",
            record.lpDisplayName);
}

void treatService(RunState& run, SC_HANDLE manager, ENUM_SERVICE_STATUSA& record, int pass) {
    const ServiceFix* fix =
        findServiceFix(profile(), pass, record.lpServiceName, record.lpDisplayName);
    if (!fix) return;
    if (run.actions.withholding()) {
        reportService(run, *fix, record, pass);
        return;
    }
    UniqueServiceHandle service(
        advapi32::OpenServiceA(manager, record.lpServiceName, kServiceAccess));
    if (!service) {
        run.log.message("Can't access the \"%s\" service.", record.lpDisplayName);
        return;
    }
    uint32_t actions = fix->passMask & static_cast<uint32_t>(pass);
    if (actions) run.quarantine.keepRecord(ItemKind::Service, record.lpServiceName);
    if (actions & 1) stopService(run, service.get(), record);
    if (actions & 2) deleteService(run, service.get(), record);
}

}  // namespace

void removeViralServices(RunState& run, int pass) {
    const ThreatProfile& threat = profile();
    if (threat.handleServices == 0 || pass == 0) return;
    if (!anyServiceFixForPass(threat, pass)) return;

    UniqueServiceHandle manager(advapi32::OpenSCManagerA(nullptr, nullptr, kManagerAccess));
    if (!manager) {
        if (kernel32::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
            run.log.message("Could not access the service control manager.\r\n");
        return;
    }

    DWORD needed = 0;
    DWORD count = 0;
    DWORD resume = 0;
    if (!advapi32::EnumServicesStatusA(manager.get(), kEnumeratedTypes, SERVICE_STATE_ALL, nullptr,
                                       0, &needed, &count, &resume) &&
        kernel32::GetLastError() != ERROR_MORE_DATA)
        return;
    UniqueLazyLocal buffer(kernel32::LocalAlloc(LMEM_FIXED, needed));
    if (!buffer) return;
    auto* records = static_cast<ENUM_SERVICE_STATUSA*>(buffer.get());
    if (!advapi32::EnumServicesStatusA(manager.get(), kEnumeratedTypes, SERVICE_STATE_ALL, records,
                                       needed, &needed, &count, &resume))
        return;
    for (DWORD i = 0; i < count; ++i) treatService(run, manager.get(), records[i], pass);
}
