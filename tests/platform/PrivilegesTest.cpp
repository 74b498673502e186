// The administrator check and the run's rights stop, in processes started
// with a token whose Administrators membership is deny-only (not enabled).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/Windows.h"

namespace {

TEST(AdminRights, OnlyAnEnabledAdministratorsGroupCounts) {
    UniqueHandle restricted = denyOnlyAdministratorsToken();
    ASSERT_TRUE(restricted);
    struct Row {
        const char* what;
        HANDLE token;
        DWORD exitCode;  // status << 8 | flag
    } const rows[] = {
        {"Wine's own token", nullptr, 1},
        {"Administrators deny-only", restricted.get(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ChildProcess probe;
        ASSERT_TRUE(probe.start("\"" + labProgram("admin_probe.exe") + "\"", nullptr, row.token));
        ASSERT_TRUE(probe.wait(kPatience));
        EXPECT_EQ(row.exitCode, probe.exitCode());
    }
}

const char kNoRights[] =
    "You do not have Administrator rights to run the tool.\n"
    "Please contact your Network Administrator for more information.\n";

// rights_run's report for a user without enabled Administrators membership:
// on the NT family the run stops before any remediation; elsewhere the check
// does not apply and the run reports as usual.
TEST(AdminRights, TheRunStopsForANonAdministratorOnlyOnTheNTFamily) {
    UniqueHandle restricted = denyOnlyAdministratorsToken();
    ASSERT_TRUE(restricted);
    struct Row {
        const char* what;
        HANDLE token;
        bool stops;
    } const rows[] = {
        {"Wine's own token", nullptr, false},
        {"Administrators deny-only", restricted.get(), runningOnNT()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        ChildProcess run;
        ASSERT_TRUE(run.start("\"" + labProgram("rights_run.exe") + "\" /START /NOFILESCAN",
                              folder.path().c_str(), row.token));
        HWND report = waitForWindow(
            run.id(), [](HWND w) { return isMessageBox(w) && IsWindowVisible(w); }, kPatience);
        ASSERT_NE(nullptr, report);
        std::string text = messageBoxText(report);
        pressButton(report, IDOK);
        EXPECT_TRUE(run.wait(kPatience));

        std::vector<std::string> log = readLines(folder.file("Tarvolin.log"));
        if (row.stops) {
            EXPECT_EQ(kNoRights, text);
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ("You do not have Administrator rights to run the tool.", log[0]);
            EXPECT_EQ("Please contact your Network Administrator for more information.", log[1]);
        } else {
            EXPECT_EQ("Trojan.Drevok has not been found on your computer.\n", text);
            ASSERT_GE(log.size(), 1u);
            EXPECT_EQ("Trojan.Drevok has not been found on your computer.", log[0]);
        }
    }
}

}  // namespace
