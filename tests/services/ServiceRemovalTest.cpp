#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InstalledService.h"
#include "SlotOverride.h"
#include "app/Report.h"
#include "platform/LazyCalls.h"
#include "run/RunState.h"
#include "services/ServiceRemoval.h"
#include "support/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;

// Binds a test profile whose service table is the given rows.
class ServiceProfile {
public:
    explicit ServiceProfile(std::vector<ServiceFix> rows) : rows_(std::move(rows)) {
        profile_->serviceFixes = rows_.data();
        profile_->serviceFixCount = static_cast<uint32_t>(rows_.size());
    }
    ThreatProfile& get() { return profile_.get(); }

private:
    std::vector<ServiceFix> rows_;
    ScopedProfile profile_;
};

// What the replaced OpenSCManagerA saw, and how it answers.
struct ManagerProbe {
    int opens;
    DWORD access;
    DWORD error;  // 0: open the real manager
};
ManagerProbe managerProbe;

SC_HANDLE WINAPI probedManager(LPCSTR machine, LPCSTR database, DWORD access) {
    ++managerProbe.opens;
    managerProbe.access = access;
    if (managerProbe.error == 0) return ::OpenSCManagerA(machine, database, access);
    SetLastError(managerProbe.error);
    return nullptr;
}

// Key names that the replaced OpenServiceA was asked for; it refuses them all,
// so nothing is acted on and each one is logged as inaccessible.
std::vector<std::string> openedServices;

SC_HANDLE WINAPI refusingOpenService(SC_HANDLE, LPCSTR name, DWORD) {
    openedServices.push_back(name);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

std::vector<std::string> allServiceNames() {
    std::vector<std::string> names;
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager) return names;
    DWORD needed = 0, count = 0, resume = 0;
    ::EnumServicesStatusA(manager, 0x3B, SERVICE_STATE_ALL, nullptr, 0, &needed, &count, &resume);
    std::vector<char> buffer(needed);
    auto* records = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    if (::EnumServicesStatusA(manager, 0x3B, SERVICE_STATE_ALL, records, needed, &needed, &count,
                              &resume))
        for (DWORD i = 0; i < count; ++i) names.push_back(records[i].lpServiceName);
    ::CloseServiceHandle(manager);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ServiceRemoval, StopsInPassOneAndDeletesInPassTwo) {
    InstalledService service("RdxRunning", "Remedex Running Probe");
    ASSERT_TRUE(service.created());
    ASSERT_TRUE(service.start());
    ServiceProfile rows({{3, 1, "RdxRunning", 0, nullptr}});
    LogCapture capture;

    removeViralServices(capture.run(), 1);
    EXPECT_EQ(Lines{"The \"Remedex Running Probe\" service was stopped."}, capture.lines());
    EXPECT_EQ(1u, capture.counters().servicesStopped);
    EXPECT_EQ(0u, capture.counters().servicesRemoved);
    EXPECT_TRUE(service.waitStopped());
    EXPECT_TRUE(service.present()) << "pass 1 only stops";

    removeViralServices(capture.run(), 2);
    EXPECT_EQ((Lines{"The \"Remedex Running Probe\" service was stopped.",
                     "The \"Remedex Running Probe\" service was deleted."}),
              capture.lines());
    EXPECT_EQ(1u, capture.counters().servicesStopped);
    EXPECT_EQ(1u, capture.counters().servicesRemoved);
    EXPECT_TRUE(service.waitGone());
    EXPECT_EQ("", capture.report());
}

// A detection-only run names what each pass would do, counts the service
// once, and leaves it running and installed.
TEST(ServiceRemoval, DetectionOnlyNamesBothPassesAndLeavesTheService) {
    InstalledService service("RdxDetected", "Remedex Detected Probe");
    ASSERT_TRUE(service.created());
    ASSERT_TRUE(service.start());
    ServiceProfile rows({{3, 1, "RdxDetected", 0, nullptr}});
    LogCapture capture;
    capture.run().actions.withholdChanges();
    removeViralServices(capture.run(), 1);
    removeViralServices(capture.run(), 2);
    const std::string left = "; it was left as it was.";
    EXPECT_EQ((Lines{"Detection only: the \"Remedex Detected Probe\" service is viral. A removal "
                     "run would stop it" +
                         left,
                     "Detection only: the \"Remedex Detected Probe\" service is viral. A removal "
                     "run would delete it" +
                         left}),
              capture.lines());
    EXPECT_EQ(1u, capture.counters().servicesFound);
    EXPECT_EQ(0u, capture.counters().servicesStopped + capture.counters().servicesRemoved);
    EXPECT_TRUE(service.present());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.state());
}

TEST(ServiceRemoval, AnAlreadyStoppedServiceIsSilentInPassOneAndDeletedInPassTwo) {
    InstalledService service("RdxIdle", "Remedex Idle Probe");
    ASSERT_TRUE(service.created());
    ServiceProfile rows({{3, 1, "rdxidle", 0, nullptr}});
    LogCapture capture;

    removeViralServices(capture.run(), 1);
    EXPECT_EQ(Lines{}, capture.lines());
    EXPECT_EQ(0u, capture.counters().servicesStopped);
    EXPECT_TRUE(service.present());

    removeViralServices(capture.run(), 2);
    EXPECT_EQ(Lines{"The \"Remedex Idle Probe\" service was deleted."}, capture.lines());
    EXPECT_EQ(0u, capture.counters().servicesStopped);
    EXPECT_EQ(1u, capture.counters().servicesRemoved);
    EXPECT_TRUE(service.waitGone());
}

// After a failed stop request Windows leaves the service's current status in the
// caller's record; Wine 8 leaves whatever its server had in memory there. In its
// place the test puts the state that the real manager reports for the service.
DWORD stateAfterFailedStop;

BOOL WINAPI windowsLikeControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
    if (::ControlService(service, control, status)) return TRUE;
    DWORD error = GetLastError();
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = stateAfterFailedStop;
    SetLastError(error);
    return FALSE;
}

struct FailedStopCase {
    const char* note;
    const char* serviceName;
    const char* fixtureArgument;
    int passes;
    Lines lines;
    uint32_t stopped;
};

TEST(ServiceRemoval, AFailedStopSpeaksOnlyWhenTheServiceIsNeitherStoppedNorStopping) {
    const FailedStopCase cases[] = {
        {"refuses the request while running",
         "RdxStubbornRefusing",
         "refuse-stop",
         1,
         {"The \"Remedex Stubborn Probe\" service could not be stopped.  Its process will be "
          "terminated."},
         0},
        {"asked again while it stays stopping",
         "RdxStubbornStalling",
         "stall-stop",
         2,
         {"The \"Remedex Stubborn Probe\" service was stopped."},
         1},
    };
    SlotOverride<decltype(advapi32::ControlService)> seam(advapi32::ControlService,
                                                          windowsLikeControlService);
    for (const FailedStopCase& c : cases) {
        SCOPED_TRACE(c.note);
        InstalledService service(c.serviceName, "Remedex Stubborn Probe", c.fixtureArgument);
        ASSERT_TRUE(service.created());
        ASSERT_TRUE(service.start());
        ServiceProfile rows({{1, 0, "RdxStub", 0, nullptr}});
        LogCapture capture;
        for (int pass = 0; pass < c.passes; ++pass) {
            stateAfterFailedStop = service.state();
            removeViralServices(capture.run(), 1);
        }
        EXPECT_EQ(c.lines, capture.lines());
        EXPECT_EQ(c.stopped, capture.counters().servicesStopped);
        removeViralServices(capture.run(), 2);
        EXPECT_EQ(c.lines, capture.lines()) << "a row with pass mask 1 never deletes";
        EXPECT_TRUE(service.present());
    }
}

struct MatchCase {
    const char* note;
    std::vector<ServiceFix> rows;
    int pass;
    std::vector<std::string> opened;  // in any order; "*" stands for every service
};

TEST(ServiceRemoval, MatchesKeyAndDisplayNamesByTheFirstRowThatActsInThePass) {
    InstalledService match("RdxMatch", "Remedex Match Probe");
    InstalledService longer("RdxMatchLonger", "Remedex Match Probe Longer");
    InstalledService other("RdxOther", "Other Remedex Probe");
    ASSERT_TRUE(match.created() && longer.created() && other.created());
    const std::vector<std::string> both = {"RdxMatch", "RdxMatchLonger"};

    const MatchCase cases[] = {
        {"key prefix in mixed case", {{1, 0, "rDxMaTcH", 0, nullptr}}, 1, both},
        {"key prefix longer than the name", {{1, 0, "RdxMatchLongest", 0, nullptr}}, 1, {}},
        {"exact key name in another case", {{2, 1, "RDXMATCH", 0, nullptr}}, 2, {"RdxMatch"}},
        {"exact key name shorter than any", {{1, 1, "RdxMatc", 0, nullptr}}, 1, {}},
        {"display-name prefix", {{1, 0, nullptr, 0, "remedex MATCH"}}, 1, both},
        {"exact display name", {{2, 0, nullptr, 1, "REMEDEX MATCH PROBE"}}, 2, {"RdxMatch"}},
        {"both patterns must match", {{1, 0, "Rdx", 0, "Other"}}, 1, {"RdxOther"}},
        {"both patterns null", {{1, 0, nullptr, 0, nullptr}}, 1, {"*"}},
        {"two matching rows apply once",
         {{1, 1, "RdxMatch", 0, nullptr}, {3, 0, "Rdx", 0, "Remedex"}},
         1,
         both},
        {"a row for the other pass is passed over",
         {{2, 1, "RdxMatch", 0, nullptr}, {1, 0, "Rdx", 0, nullptr}},
         1,
         {"RdxMatch", "RdxMatchLonger", "RdxOther"}},
        {"the all-zero row after a real one",
         {{2, 0, "RdxOther", 0, nullptr}, {}},
         2,
         {"RdxOther"}},
    };
    SlotOverride<decltype(advapi32::OpenServiceA)> seam(advapi32::OpenServiceA,
                                                        refusingOpenService);
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.note);
        ServiceProfile rows(c.rows);
        openedServices.clear();
        LogCapture capture;
        removeViralServices(capture.run(), c.pass);
        std::vector<std::string> expected = c.opened;
        if (expected == std::vector<std::string>{"*"}) expected = allServiceNames();
        EXPECT_EQ(sorted(expected), sorted(openedServices));
        EXPECT_EQ(openedServices.size(), capture.lines().size());
        if (std::find(openedServices.begin(), openedServices.end(), "RdxOther") !=
            openedServices.end()) {
            Lines lines = capture.lines();
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                             "Can't access the \"Other Remedex Probe\" service."));
        }
    }
    EXPECT_TRUE(match.present() && longer.present() && other.present());
}

struct ManagerCase {
    const char* note;
    std::vector<ServiceFix> rows;
    uint32_t handleServices;
    int pass;
    DWORD error;
    int opens;
    Lines lines;
};

TEST(ServiceRemoval, OpensTheManagerOnlyForARowOfThePassAndIsSilentWithoutOne) {
    const Lines noAccess = {"Could not access the service control manager.", ""};
    const ManagerCase cases[] = {
        {"the Drevok all-zero row, pass 1", {{}}, 1, 1, 5, 0, {}},
        {"the Drevok all-zero row, pass 2", {{}}, 1, 2, 5, 0, {}},
        {"delete-only row in pass 1", {{2, 0, nullptr, 0, nullptr}}, 1, 1, 5, 0, {}},
        {"stop-only row in pass 2", {{1, 0, nullptr, 0, nullptr}}, 1, 2, 5, 0, {}},
        {"services switched off", {{3, 0, nullptr, 0, nullptr}}, 0, 1, 5, 0, {}},
        {"pass 0", {{3, 0, nullptr, 0, nullptr}}, 1, 0, 5, 0, {}},
        {"no manager on this platform", {{1, 0, nullptr, 0, nullptr}}, 1, 1, 120, 1, {}},
        {"manager refused",
         {{0, 0, nullptr, 0, nullptr}, {1, 0, nullptr, 0, nullptr}},
         1,
         1,
         5,
         1,
         noAccess},
        {"manager failed otherwise", {{2, 0, nullptr, 0, nullptr}}, 1, 2, 1115, 1, noAccess},
    };
    SlotOverride<decltype(advapi32::OpenSCManagerA)> seam(advapi32::OpenSCManagerA, probedManager);
    for (const ManagerCase& c : cases) {
        SCOPED_TRACE(c.note);
        ServiceProfile rows(c.rows);
        rows.get().handleServices = c.handleServices;
        managerProbe = {0, 0, c.error};
        LogCapture capture;
        removeViralServices(capture.run(), c.pass);
        EXPECT_EQ(c.opens, managerProbe.opens);
        if (c.opens) {
            EXPECT_EQ(0x10004u, managerProbe.access);
        }
        EXPECT_EQ(c.lines, capture.lines());
        EXPECT_EQ("", capture.report());
    }
}

TEST(ServiceRemoval, TheDrevokProfileLeavesTheManagerClosed) {
    SlotOverride<decltype(advapi32::OpenSCManagerA)> seam(advapi32::OpenSCManagerA, probedManager);
    managerProbe = {0, 0, 5};
    bindProfile(nullptr);
    LogCapture capture;
    removeViralServices(capture.run(), 1);
    removeViralServices(capture.run(), 2);
    EXPECT_EQ(0, managerProbe.opens);
    EXPECT_EQ(Lines{}, capture.lines());
}

// Forwarding replacements that count what the removal acquires and releases,
// and fail where the case asks.
struct FailurePlan {
    int failingEnumCall;  // 1 or 2; 0: none
    bool failAllocation;
    DWORD deleteError;  // 0: delete for real
    int enumCalls;
    int allocations;
    int frees;
    int closes;
};
FailurePlan plan;

BOOL WINAPI plannedEnum(SC_HANDLE manager, DWORD type, DWORD state, ENUM_SERVICE_STATUSA* records,
                        DWORD size, DWORD* needed, DWORD* count, DWORD* resume) {
    if (++plan.enumCalls == plan.failingEnumCall) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::EnumServicesStatusA(manager, type, state, records, size, needed, count, resume);
}
HLOCAL WINAPI plannedAlloc(UINT flags, SIZE_T bytes) {
    ++plan.allocations;
    if (!plan.failAllocation) return ::LocalAlloc(flags, bytes);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
HLOCAL WINAPI countedFree(HLOCAL memory) {
    ++plan.frees;
    return ::LocalFree(memory);
}
BOOL WINAPI countedClose(SC_HANDLE handle) {
    ++plan.closes;
    return ::CloseServiceHandle(handle);
}
BOOL WINAPI plannedDelete(SC_HANDLE service) {
    if (plan.deleteError == 0) return ::DeleteService(service);
    SetLastError(plan.deleteError);
    return FALSE;
}

struct FailureCase {
    const char* note;
    FailurePlan plan;
    Lines lines;
    int allocations;
    int closes;
};

TEST(ServiceRemoval, FailuresReleaseWhatWasAcquiredAndSpeakOnlyForDeniedDeletion) {
    InstalledService service("RdxFailing", "Remedex Failing Probe");
    ASSERT_TRUE(service.created());
    const FailureCase cases[] = {
        {"sizing the list fails", {1, false, 0, 0, 0, 0, 0}, {}, 0, 1},
        {"no memory for the list", {0, true, 0, 0, 0, 0, 0}, {}, 1, 1},
        {"reading the list fails", {2, false, 0, 0, 0, 0, 0}, {}, 1, 1},
        {"deletion denied",
         {0, false, ERROR_ACCESS_DENIED, 0, 0, 0, 0},
         {"Insufficient privileges to delete the \"Remedex Failing Probe\"."},
         1,
         2},
        {"deletion fails otherwise",
         {0, false, ERROR_SERVICE_MARKED_FOR_DELETE, 0, 0, 0, 0},
         {},
         1,
         2},
    };
    SlotOverride<decltype(advapi32::EnumServicesStatusA)> enumSeam(advapi32::EnumServicesStatusA,
                                                                   plannedEnum);
    SlotOverride<decltype(kernel32::LocalAlloc)> allocSeam(kernel32::LocalAlloc, plannedAlloc);
    SlotOverride<decltype(kernel32::LocalFree)> freeSeam(kernel32::LocalFree, countedFree);
    SlotOverride<decltype(advapi32::CloseServiceHandle)> closeSeam(advapi32::CloseServiceHandle,
                                                                   countedClose);
    SlotOverride<decltype(advapi32::DeleteService)> deleteSeam(advapi32::DeleteService,
                                                               plannedDelete);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.note);
        ServiceProfile rows({{2, 1, "RdxFailing", 0, nullptr}});
        plan = c.plan;
        LogCapture capture;
        removeViralServices(capture.run(), 2);
        EXPECT_EQ(c.lines, capture.lines());
        EXPECT_EQ(0u, capture.counters().servicesRemoved);
        EXPECT_EQ(c.allocations, plan.allocations);
        EXPECT_EQ(plan.allocations - (c.plan.failAllocation ? 1 : 0), plan.frees);
        EXPECT_EQ(c.closes, plan.closes);
    }
    EXPECT_TRUE(service.present());
}

struct ReportCase {
    const char* note;
    bool handleServices;
    uint32_t stopped;
    uint32_t removed;
    std::vector<std::string> serviceLines;
};

TEST(ServiceRemoval, ReportShowsOnlyNonZeroServiceTalliesWhenServicesAreHandled) {
    const ReportCase cases[] = {
        {"both",
         true,
         2,
         1,
         {"The number of viral services terminated: 2", "The number of viral services removed: 1"}},
        {"only removed", true, 0, 3, {"The number of viral services removed: 3"}},
        {"only stopped", true, 4, 0, {"The number of viral services terminated: 4"}},
        {"none", true, 0, 0, {}},
        {"services not handled", false, 2, 1, {}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.note);
        OutcomeFacts facts = {};
        facts.threatName = "Trojan.Drevok";
        facts.handleServices = c.handleServices;
        facts.counters.filesDeleted = 1;
        facts.counters.servicesStopped = c.stopped;
        facts.counters.servicesRemoved = c.removed;
        LogCapture capture;
        reportOutcome(capture.run(), facts);
        std::vector<std::string> serviceLines;
        for (const std::string& line : capture.lines())
            if (line.find("viral services") != std::string::npos) serviceLines.push_back(line);
        EXPECT_EQ(c.serviceLines, serviceLines);
    }
}

}  // namespace
