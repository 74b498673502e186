#include "app/RemovalRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/RemovalRequest.h"
#include "files/FileTestSupport.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "run/MachineActions.h"
#include "run/RunState.h"
#include "run/WalkPacer.h"
#include "support/LogCapture.h"
#include "support/Processes.h"
#include "support/RecordingHost.h"

namespace {

const char* const noDroppedFiles[] = {nullptr};
const char kRightsChild[] = "RUN_REMOVAL_RIGHTS_CHILD";

int reboots;
BOOL WINAPI countReboot(UINT, DWORD) {
    ++reboots;
    return TRUE;
}

// A whole interactive run over one folder with a host of the test's own.
class RunRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        reboots = 0;
        exitWindowsRoutine = countReboot;
        threat->scanOnlyPath = folder.path().c_str();
        threat->droppedFiles = noDroppedFiles;
        threat->logFileName = logPath.c_str();
        threat->closingNote = nullptr;
    }
    void TearDown() override { exitWindowsRoutine = ExitWindowsEx; }

    RemovalRequest request() {
        RemovalRequest request = defaultRequest(threat.get());
        request.fixRegistry = false;
        return request;
    }
    RunEnding run() {
        RemovalRequest plain = request();
        return runRemoval(plain, host);
    }
    // A run with both share passwords given on the command line (so none is
    // asked for); `heldAtReport` gets what they held when the report was shown.
    RunEnding runWithPasswords(RemovalRequest& given, std::string& heldAtReport) {
        given.rwPassword.assign("RWSECRET");
        given.rwPasswordGiven = true;
        given.roPassword.assign("ROSECRET");
        given.roPasswordGiven = true;
        host.onReport = [&given, &heldAtReport] {
            heldAtReport = std::string(given.rwPassword.c_str()) + given.roPassword.c_str();
        };
        RunEnding ending = runRemoval(given, host);
        host.onReport = nullptr;
        return ending;
    }
    bool logHolds(const std::string& line) const {
        for (const std::string& l : readLines(logPath))
            if (l == line) return true;
        return false;
    }

    ScopedProfile threat;
    TempFolder folder;
    std::string logPath = folder.file("run.log");
    RecordingHost host;
};

TEST_F(RunRemoval, AFoundFileIsDeletedReportedAndCounted) {
    std::string infected = folder.file("infected.bin");
    ASSERT_TRUE(writeInfectedSmall(infected));
    RunEnding ending = run();
    EXPECT_TRUE(ending.reported);
    EXPECT_FALSE(ending.rightsMissing);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(infected.c_str()));
    EXPECT_EQ(1u, ending.counters.filesDeleted);
    EXPECT_EQ(1u, ending.counters.threatFound);
    EXPECT_TRUE(logHolds("The tool has deleted the viral file \"" + infected + "\"."));
    ASSERT_EQ(1u, host.reports.size());
    EXPECT_EQ(0u, host.reports[0].find("Trojan.Drevok has been successfully removed"))
        << host.reports[0];
    EXPECT_EQ(kResultDone, resultCode(ending, ending.counters));
    EXPECT_EQ(0, reboots);
    ASSERT_LE(2u, host.statuses.size());
    EXPECT_EQ("creating log file", host.statuses.front());
    EXPECT_EQ(infected, host.statuses[host.statuses.size() - 2]) << "shown before its deletion";
    EXPECT_EQ("Procedure completed.", host.statuses.back());
}

// The share passwords' last use is the network step: they are wiped before the
// report box, which may stay up for long, however the run went.
TEST_F(RunRemoval, SharePasswordsAreWipedBeforeTheReport) {
    struct Row {
        const char* note;
        bool infected;
        bool detectOnly;
    } const rows[] = {
        {"found and removed", true, false},
        {"nothing found", false, false},
        {"detection only", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        std::string infected = folder.file("infected.bin");
        if (row.infected) {
            ASSERT_TRUE(writeInfectedSmall(infected));
        }
        RemovalRequest given = request();
        given.detectOnly = row.detectOnly;
        std::string heldAtReport = "(no report)";
        RunEnding ending = runWithPasswords(given, heldAtReport);
        EXPECT_EQ(row.infected, ending.counters.threatFound == 1);
        EXPECT_EQ("", heldAtReport);
        EXPECT_TRUE(given.rwPassword.empty());
        EXPECT_TRUE(given.roPassword.empty());
        DeleteFileA(infected.c_str());
    }
}

// Cancel is confirmed in the host's first round, an interval into the walk:
// the walk stops within a few files and the run still reports.
TEST_F(RunRemoval, ACancelledRunStopsTheWalkAndStillReports) {
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeFile(folder.file("clean" + std::to_string(i) + ".txt"), "clean"));
    host.stepPerReading = WalkPacer::kInterval / 4;
    host.onRound = [this] { host.run()->cancelScan(); };
    RunEnding ending = run();
    EXPECT_TRUE(ending.reported);
    EXPECT_TRUE(logHolds("The scanning procedure was cancelled."));
    EXPECT_GE(ending.counters.filesScanned, 1u);
    EXPECT_LE(ending.counters.filesScanned, 4u);
    ASSERT_EQ(1u, host.reports.size());
    EXPECT_EQ(
        "Trojan.Drevok has not been found on your computer, but the scan\nwas cancelled before "
        "it finished. The virus may still be present on the machine.\n",
        host.reports[0]);
    EXPECT_EQ(kResultCancelled, resultCode(ending, ending.counters));
}

// Without an enabled Administrators group the run reports the rights lines and
// touches nothing. The token is the process's own, so the case runs again in a
// child of this program made with a restricted one.
TEST_F(RunRemoval, ARightsStopReportsAndChangesNothing) {
    std::string infected = folder.file("infected.bin");
    if (std::getenv(kRightsChild)) {
        ASSERT_TRUE(writeInfectedSmall(infected));
        threat->verifyAdminRights = 1;
        RemovalRequest given = request();
        std::string quarantine = folder.file("q");
        given.quarantineFolder = quarantine;
        std::string heldAtReport = "(no report)";
        RunEnding ending = runWithPasswords(given, heldAtReport);
        EXPECT_EQ("", heldAtReport) << "the share passwords outlived the network step";
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(quarantine.c_str()))
            << "the quarantine was made for a run that stopped";
        EXPECT_TRUE(ending.reported);
        EXPECT_TRUE(ending.rightsMissing);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(infected.c_str()));
        EXPECT_EQ(0u, ending.counters.filesScanned);
        EXPECT_TRUE(logHolds("You do not have Administrator rights to run the tool."));
        EXPECT_EQ(kResultNoRights, resultCode(ending, ending.counters));
        return;
    }
    identifyPlatform();
    if (!platformInfo.isNT) GTEST_SKIP() << "only the NT family has tokens";
    UniqueHandle restricted = denyOnlyAdministratorsToken();
    ASSERT_TRUE(restricted);
    char self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
    SetEnvironmentVariableA(kRightsChild, "1");
    ChildProcess child;
    bool started =
        child.start(std::string("\"") + self +
                        "\" --gtest_filter=RunRemoval.ARightsStopReportsAndChangesNothing",
                    nullptr, restricted.get());
    SetEnvironmentVariableA(kRightsChild, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(child.wait(300000));
    EXPECT_EQ(0u, child.exitCode()) << "the child's own expectations failed";
}

}  // namespace
