#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstalledService.h"
#include "SlotOverride.h"
#include "app/ApplicationHost.h"
#include "app/RemovalRun.h"
#include "platform/LazyCalls.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

int managerOpens;

SC_HANDLE WINAPI countedManager(LPCSTR machine, LPCSTR database, DWORD access) {
    ++managerOpens;
    return ::OpenSCManagerA(machine, database, access);
}

// A whole silent run in this process, with the file walk switched off; answers
// the lines of its log.
// The run's log lines; `counters` (when given) gets the run's tallies.
std::vector<std::string> silentRun(ThreatProfile& threat, RunCounters* counters = nullptr) {
    TempFolder folder;
    std::string logPath = folder.file("run.log");
    threat.logFileName = logPath.c_str();
    RemovalRequest request;
    request.silent = true;
    request.noFileScan = true;
    ApplicationHost host;
    RunEnding ending = runRemoval(request, host);
    if (counters) *counters = ending.counters;
    return readLines(logPath);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST(FullRunServices, TheDrevokServiceTableNeverOpensTheManager) {
    SlotOverride<decltype(advapi32::OpenSCManagerA)> seam(advapi32::OpenSCManagerA, countedManager);
    ScopedProfile threat;
    ASSERT_EQ(drevokProfile.serviceFixes, threat->serviceFixes);
    managerOpens = 0;
    std::vector<std::string> lines = silentRun(threat.get());
    EXPECT_TRUE(contains(lines, "The tool was executed in silent mode.")) << "the run completed";
    EXPECT_EQ(0, managerOpens);
}

TEST(FullRunServices, TheRunStopsBeforeItDeletes) {
    InstalledService service("RdxFullRun", "Remedex Full Run Probe");
    ASSERT_TRUE(service.created());
    ASSERT_TRUE(service.start());
    const ServiceFix rows[] = {{3, 1, "RdxFullRun", 0, nullptr}};
    ScopedProfile threat;
    threat->serviceFixes = rows;
    threat->serviceFixCount = 1;
    SlotOverride<decltype(advapi32::OpenSCManagerA)> seam(advapi32::OpenSCManagerA, countedManager);
    managerOpens = 0;
    RunCounters counters = {};
    std::vector<std::string> lines = silentRun(threat.get(), &counters);
    EXPECT_EQ(2, managerOpens) << "one pass to stop, one to delete";
    std::vector<std::string> serviceLines;
    for (const std::string& l : lines)
        if (l.find("Remedex Full Run Probe") != std::string::npos) serviceLines.push_back(l);
    EXPECT_EQ((std::vector<std::string>{"The \"Remedex Full Run Probe\" service was stopped.",
                                        "The \"Remedex Full Run Probe\" service was deleted."}),
              serviceLines);
    EXPECT_EQ(1u, counters.servicesStopped);
    EXPECT_EQ(1u, counters.servicesRemoved);
    EXPECT_TRUE(service.waitGone());
}

}  // namespace
