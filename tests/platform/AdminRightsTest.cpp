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

// The test's own token with the Administrators group made deny-only.
UniqueHandle denyOnlyAdministratorsToken() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put())) return {};
    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return {};
    SID_AND_ATTRIBUTES disabled = {administrators, 0};
    UniqueHandle restricted;
    CreateRestrictedToken(token.get(), 0, 1, &disabled, 0, nullptr, 0, nullptr,
                          restricted.put());
    FreeSid(administrators);
    return restricted;
}

// A program started with a given token (or the test's own), ended on destruction.
class TokenProcess {
public:
    bool start(const std::string& commandLine, HANDLE token, const char* folder = nullptr) {
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        BOOL started = token ? CreateProcessAsUserA(token, nullptr, line.data(), nullptr, nullptr,
                                                    FALSE, 0, nullptr, folder, &startup, &info)
                             : CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                                              nullptr, folder, &startup, &info);
        if (!started) return false;
        CloseHandle(info.hThread);
        process_.reset(info.hProcess);
        id_ = info.dwProcessId;
        return true;
    }
    ~TokenProcess() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.get(), 1);
    }
    bool wait(DWORD ms) { return WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0; }
    DWORD exitCode() const {
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    DWORD id() const { return id_; }

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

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
        TokenProcess probe;
        ASSERT_TRUE(probe.start("\"" + labProgram("admin_probe.exe") + "\"", row.token));
        ASSERT_TRUE(probe.wait(60000));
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
        TokenProcess run;
        ASSERT_TRUE(run.start("\"" + labProgram("rights_run.exe") + "\" /START /NOFILESCAN",
                              row.token, folder.path().c_str()));
        HWND report = waitForWindow(
            run.id(), [](HWND w) { return isMessageBox(w) && IsWindowVisible(w); }, 60000);
        ASSERT_NE(nullptr, report);
        std::string text = messageBoxText(report);
        pressButton(report, IDOK);
        EXPECT_TRUE(run.wait(30000));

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
