// Every exit code of /RESULTCODE from a real run of remedex.exe in the lab.
// Each run stands for a machine of its own: COMPUTERNAME is set for it and the
// run writes its log through "/LOG=C:\LAB\ARTIFACTS\%COMPUTERNAME%.LOG"; the lab
// keeps those logs for the fleet report's tests.
#include <windows.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/FileTestSupport.h"
#include "platform/PlatformInfo.h"
#include "registry/DrevokRegistry.h"
#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/Windows.h"

namespace {

const char kCaption[] = "Morvanta Trojan.Drevok Remedex 1.0.0";
const char kArtifacts[] = "C:\\lab\\artifacts";
const char kLogOption[] = " /LOG=C:\\LAB\\ARTIFACTS\\%COMPUTERNAME%.LOG";
// The walk of the Windows folder adds nothing to these runs but time.
const char kSilent[] = "/SILENT /RESULTCODE /EXCLUDE=C:\\WINDOWS";
constexpr DWORD kWait = 180000;

using Lines = std::vector<std::string>;

bool has(const Lines& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The machine a run stands for: its name is COMPUTERNAME while the object lives.
class Machine {
public:
    explicit Machine(const char* role)
        : name_(machineName(role)), computerName_("COMPUTERNAME", name_) {
        CreateDirectoryA(kArtifacts, nullptr);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    DWORD runSilently(const std::string& options = "") const {
        return runProgram(remedexCommand(std::string(kSilent) + " " + options + kLogOption), kWait);
    }
    Lines log() const { return readLines(std::string(kArtifacts) + "\\" + name_ + ".LOG"); }

private:
    static std::string machineName(const char* role) {
        identifyPlatform();
        return std::string(platformInfo.isNT ? "NT-" : "9X-") + role;
    }

    std::string name_;
    ScopedEnvironmentVariable computerName_;
};

// A running process of the threat: the sweep fixture with the pattern in place.
class ViralProcess {
public:
    explicit ViralProcess(const TempFolder& folder) : ready_(folder.file("viral.ready")) {
        if (!child_.start("\"" + labProgram("sweep_target.exe") + "\" viral \"" + ready_ + "\""))
            return;
        for (DWORD i = 0; i < kPatience / 100 && !fileExists(ready_); ++i) Sleep(100);
    }
    bool ready() const { return fileExists(ready_); }
    bool ended(DWORD milliseconds) { return child_.wait(milliseconds); }

private:
    std::string ready_;
    ChildProcess child_;
};

TEST(ResultCode, NothingFoundGivesZero) {
    Machine machine("CLEAN");
    EXPECT_EQ(0u, machine.runSilently());
    EXPECT_TRUE(has(machine.log(), "Trojan.Drevok has not been found on your computer."));
}

// A run told not to scan files finds nothing there; the fleet report must not
// take its log for a clean machine's.
TEST(ResultCode, NoFileScanGivesZero) {
    Machine machine("NOFILESCAN");
    EXPECT_EQ(0u, machine.runSilently("/NOFILESCAN"));
    EXPECT_TRUE(has(machine.log(), "No files were scanned by the tool."));
}

TEST(ResultCode, EverythingRemovedGivesZero) {
    Machine machine("REMOVED");
    DrevokRegistry registry;
    TempFolder folder;
    ASSERT_TRUE(writeInfectedSmall(folder.file("infected.bin")));
    ASSERT_TRUE(writeFile(windowsFile("o.vbs"), "dropped"));
    ViralProcess viral(folder);
    ASSERT_TRUE(viral.ready());

    EXPECT_EQ(0u, machine.runSilently());
    Lines log = machine.log();
    EXPECT_TRUE(has(log, "Trojan.Drevok has been successfully removed"));
    EXPECT_TRUE(has(log, "The number of viral processes terminated: 1"));
    EXPECT_TRUE(has(log, "The number of deleted files: 2"));
    EXPECT_TRUE(viral.ended(30000));
}

// An infected file that another process holds with read sharing: the run can
// examine it but not delete it, so it schedules it for the restart.
class HeldInfection {
public:
    HeldInfection() : path_(folder_.file("held.bin")) {
        if (writeInfectedSmall(path_)) holder_.reset(new HeldFile(path_, "read"));
    }
    bool held() const { return holder_ && holder_->held(); }
    const std::string& path() const { return path_; }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
    std::string path_;
    std::unique_ptr<HeldFile> holder_;
};

TEST(ResultCode, ARestartLeftToDoGives3010AndZeroWithoutTheOption) {
    HeldInfection infection;
    ASSERT_TRUE(infection.held());
    {
        Machine machine("PENDING");
        EXPECT_EQ(3010u, machine.runSilently("/NOSILENTREBOOT"));
        Lines log = machine.log();
        EXPECT_TRUE(has(log, "The Trojan.Drevok removal was successful."));
        EXPECT_EQ("To clean up all remnants of the threat from your system you must reboot.",
                  log.back());
    }
    std::string log = infection.folder().file("without.log");
    EXPECT_EQ(0u,
              runProgram(remedexCommand("/SILENT /NOSILENTREBOOT /EXCLUDE=C:\\WINDOWS /LOG=" + log),
                         kWait));
    EXPECT_TRUE(has(readLines(log), "The Trojan.Drevok removal was successful."));
}

bool wineRestartRunning() {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more;
         more = Process32Next(snapshot.get(), &entry))
        if (_stricmp(entry.szExeFile, "wineboot.exe") == 0) return true;
    return false;
}

TEST(ResultCode, ARestartStartedGives1641) {
    HeldInfection infection;
    ASSERT_TRUE(infection.held());
    Machine machine("REBOOTED");
    EXPECT_EQ(1641u, machine.runSilently());
    EXPECT_EQ("The tool initiated a system reboot.", machine.log().back());
    // Wine's restart request ends the session of every window in the lab; let
    // it finish before another test opens one.
    for (DWORD i = 0; i < kPatience / 100 && wineRestartRunning(); ++i) Sleep(100);
}

// On the 95 family a deletion is scheduled in WININIT.INI; a folder in its
// place makes scheduling fail, so the held file stays for good.
TEST(ResultCode, FilesThatCanNeitherGoNorBeScheduledGive1) {
    identifyPlatform();
    if (platformInfo.isNT) GTEST_SKIP() << "Wine never refuses a scheduled deletion on NT";
    FolderInTheWay inTheWay(windowsFile("WININIT.INI"));
    ASSERT_TRUE(inTheWay.made());
    HeldInfection infection;
    ASSERT_TRUE(infection.held());
    Machine machine("LEFT");
    EXPECT_EQ(1u, machine.runSilently("/NOSILENTREBOOT"));
    Lines log = machine.log();
    EXPECT_TRUE(has(log, "The Trojan.Drevok removal was unsuccessful."));
    EXPECT_TRUE(has(log, "The tool could not delete the viral file \"" + infection.path() + "\"."));
}

// A file made for the test, or the sweep fixture's program copied, under a
// path of the test's choice; removed at the end (once its process has ended).
class ProgramCopy {
public:
    explicit ProgramCopy(std::string path) : path_(std::move(path)) {
        copied_ = CopyFileA(labProgram("sweep_target.exe").c_str(), path_.c_str(), FALSE) != 0;
    }
    ProgramCopy(std::string path, const std::string& bytes) : path_(std::move(path)) {
        copied_ = writeFile(path_, bytes);
    }
    ~ProgramCopy() {
        for (int i = 0; i < 100 && !DeleteFileA(path_.c_str()) &&
                        GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(100);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    bool copied() const { return copied_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool copied_;
};

// The suspend count of the process's first thread; 99 when it cannot be read.
DWORD suspendCountOf(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 99;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD count = 99;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread) break;
        count = SuspendThread(thread);
        ResumeThread(thread);
        CloseHandle(thread);
        break;
    }
    CloseHandle(snapshot);
    return count;
}

// What Windows cannot start or run without is never deleted or ended: an
// infected file and a viral process under a listed name in the system folder
// stay, the same file and program elsewhere go, and the run reads as partly
// removed. The whole drive is walked, the system folder included.
TEST(ResultCode, SystemFilesAndProcessesLeftGive1) {
    identifyPlatform();
    // Names on the running family's lists that Wine does not ship.
    const char* name = platformInfo.isNT ? "winlogon.exe" : "MSGSRV32.EXE";
    const char* program = platformInfo.isNT ? "lsass.exe" : "MPREXE.EXE";
    TempFolder folder;
    const ProgramCopy planted[] = {{systemFile(name), infectedSmallBytes()},
                                   {folder.file(name), infectedSmallBytes()}};
    ASSERT_TRUE(planted[0].copied() && planted[1].copied());
    const std::string& criticalFile = planted[0].path();
    const std::string& otherFile = planted[1].path();
    ProgramCopy criticalProgram(systemFile(program));
    ProgramCopy otherProgram(folder.file(program));
    ASSERT_TRUE(criticalProgram.copied() && otherProgram.copied());
    const std::string ready[] = {folder.file("kept.ready"), folder.file("ended.ready")};
    ChildProcess kept, ended;
    ASSERT_TRUE(kept.start("\"" + criticalProgram.path() + "\" viral \"" + ready[0] + "\""));
    ASSERT_TRUE(ended.start("\"" + otherProgram.path() + "\" viral \"" + ready[1] + "\""));
    for (DWORD i = 0; i < kPatience / 100 && !(fileExists(ready[0]) && fileExists(ready[1])); ++i)
        Sleep(100);
    ASSERT_TRUE(fileExists(ready[0]) && fileExists(ready[1]));

    Machine machine("SYSTEMLEFT");
    EXPECT_EQ(1u, runProgram(remedexCommand(std::string("/SILENT /RESULTCODE /NOSILENTREBOOT") +
                                            kLogOption),
                             kWait));
    Lines log = machine.log();
    const Lines expected = {
        "The process \"" + std::string(program) +
            "\" is viral, but Windows cannot run without it. It was left running: clean the "
            "machine offline or after a restart.",
        "The process \"" + std::string(program) + "\" is viral. It has been terminated.",
        "The Windows system file \"" + criticalFile +
            "\" is infected. It was not deleted, as Windows needs it to start: it must be "
            "replaced from the installation media.",
        "The tool has deleted the viral file \"" + otherFile + "\".",
        "The Trojan.Drevok removal was unsuccessful.",
        "Windows cannot start or run without some of the infected files or processes,",
        "The number of viral processes terminated: 1",
        "The number of viral processes left running: 1",
        "The number of infected Windows system files left in place: 1",
        "The number of deleted files: 1",
    };
    for (const std::string& line : expected) EXPECT_TRUE(has(log, line)) << line;
    EXPECT_EQ(infectedSmallBytes(), readFile(criticalFile));
    EXPECT_FALSE(fileExists(otherFile));
    EXPECT_TRUE(ended.wait(kPatience));
    EXPECT_FALSE(kept.wait(0));
    EXPECT_EQ(0u, suspendCountOf(kept.id()));
}

HWND waitForVisibleBox(DWORD processId, const char* text) {
    return waitForWindow(
        processId,
        [text](HWND w) {
            return IsWindowVisible(w) && isMessageBox(w) && (!text || messageBoxText(w) == text);
        },
        kWait);
}

// A confirmed Cancel during the walk, a window closed before any run, and a
// second copy started while one runs.
TEST(ResultCode, ACancelGives1223) {
    {
        Machine machine("CANCELLED");
        ChildProcess child;
        ASSERT_TRUE(child.start(remedexCommand(std::string("/START /RESULTCODE") + kLogOption)));
        HWND main = waitForDialog(child.id(), kCaption, kWait);
        ASSERT_NE(nullptr, main);
        pressButton(main, IDCANCEL);
        HWND question = waitForVisibleBox(
            child.id(),
            "It is important to scan all the files. Are you sure you want to cancel the "
            "scanning procedure?");
        ASSERT_NE(nullptr, question);
        pressButton(question, IDYES);
        while (IsWindow(question)) Sleep(50);
        HWND report = waitForVisibleBox(child.id(), nullptr);
        ASSERT_NE(nullptr, report);
        pressButton(report, IDOK);
        ASSERT_TRUE(child.wait(kWait));
        EXPECT_EQ(1223u, child.exitCode());
        EXPECT_TRUE(has(machine.log(), "The scanning procedure was cancelled."));
    }
    ChildProcess closed;
    ASSERT_TRUE(closed.start(remedexCommand("/RESULTCODE")));
    HWND main = waitForDialog(closed.id(), kCaption, kWait);
    ASSERT_NE(nullptr, main);

    // A second copy while one runs does nothing either.
    ChildProcess second;
    ASSERT_TRUE(second.start(remedexCommand("/SILENT /RESULTCODE")));
    HWND refusal =
        waitForVisibleBox(second.id(), "Only one Remedex running at a time please, exiting!");
    ASSERT_NE(nullptr, refusal);
    pressButton(refusal, IDOK);
    ASSERT_TRUE(second.wait(kWait));
    EXPECT_EQ(1223u, second.exitCode()) << "another copy was running";

    pressButton(main, IDCANCEL);
    ASSERT_TRUE(closed.wait(kWait));
    EXPECT_EQ(1223u, closed.exitCode()) << "no run was done";
}

// rights_run is remedex.exe with a profile that asks for administrator rights.
TEST(ResultCode, NoAdministratorRightsGive5) {
    identifyPlatform();
    if (!platformInfo.isNT) GTEST_SKIP() << "the 95 family has no administrator check";
    UniqueHandle restricted = denyOnlyAdministratorsToken();
    ASSERT_TRUE(restricted);
    Machine machine("NORIGHTS");
    ChildProcess run;
    ASSERT_TRUE(run.start("\"" + labProgram("rights_run.exe") + "\" " + kSilent + kLogOption,
                          nullptr, restricted.get()));
    ASSERT_TRUE(run.wait(kWait));
    EXPECT_EQ(5u, run.exitCode());
    EXPECT_TRUE(has(machine.log(), "You do not have Administrator rights to run the tool."));
}

}  // namespace
