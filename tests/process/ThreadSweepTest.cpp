#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "platform/LazyCalls.h"
#include "process/ThreadControl.h"
#include "process/ViralSweep.h"
#include "run/RunState.h"
#include "support/LogCapture.h"
#include "support/SlotOverride.h"

namespace {

struct ThreadFixture {
    unsigned routine = 0;
    unsigned pattern = 0;
    unsigned threadId = 0;
};

// Starts sweep_target with a thread started in `mode` and reads what it reports.
void startThreadFixture(ChildProcess& child, const char* mode, const TempFolder& folder,
                        ThreadFixture* fixture, const char* program = "sweep_target.exe") {
    std::string info;
    ASSERT_TRUE(startFixture(child, program, mode, folder, &info));
    ASSERT_EQ(3, std::sscanf(info.c_str(), "%x %x %x", &fixture->routine, &fixture->pattern,
                             &fixture->threadId));
}

// A thread sweep whose one signature window is exactly as long as the
// fixture's pattern, placed so that only its routine itself leads to it.
class RoutineWindowProfile {
public:
    explicit RoutineWindowProfile(const ThreadFixture& fixture)
        : entry_(drevokProfile.processSignature.groups[0].entries[0]), group_{0, &entry_} {
        profile_->sweepThreads = 1;
        entry_.address = fixture.pattern + 40 - fixture.routine;
        entry_.windowLength = entry_.patternLength;
        profile_->processSignature = {1, 1, &group_};
    }

private:
    ScopedProfile profile_;
    ProcessSignatureEntry entry_;
    ProcessSignatureGroup group_;
};

std::string threadLine(uint32_t threadId, const char* outcome) {
    char line[160];
    std::snprintf(
        line, sizeof(line),
        "The process \"sweep_target.exe\" contained a viral thread (%08X). The thread %s.",
        threadId, outcome);
    return line;
}

// A thread started through the run-time library's _beginthread is judged by
// its own routine: the sweep looks through the wrapper it started in, learning
// the wrapper's layout from a probe thread of its own. msvcr_double.dll's
// _beginthread closes its handle when the thread ends and the value is taken at
// once by an event that is never set: the probe must wait on its own thread only.
TEST(ThreadSweep, ResolvesTheRoutineBehindTheWrapper) {
    for (const char* mode : {"thread", "double"}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        ChildProcess child;
        ThreadFixture fixture;
        ASSERT_NO_FATAL_FAILURE(startThreadFixture(child, mode, folder, &fixture));
        OwnedList<ProcessEntry> list(createProcessList(false));
        ASSERT_TRUE(list);
        ASSERT_TRUE(seekProcess(list.get(), child.id()));
        OwnedList<ThreadEntry> threads(list->threads());
        ASSERT_TRUE(threads);
        ASSERT_TRUE(seekThread(threads.get(), fixture.threadId));
        uint32_t wrapperStart = threads->startAddress();
        OwnedList<ModuleEntry> modules(list->modules());
        ASSERT_TRUE(modules);
        ASSERT_TRUE(modules->seekAddress(wrapperStart)) << std::hex << wrapperStart;
        EXPECT_EQ(0, _strnicmp("msvcr", modules->name(), 5)) << modules->name();
        uint32_t routine = 0;
        finishWithin(120000, "the probe thread's wait",
                     [&] { routine = resolveThreadRoutine(threads.get(), modules.get()); });
        EXPECT_EQ(fixture.routine, routine);
    }
}

TEST(ThreadSweep, JudgesAWrappedThreadByItsOwnRoutine) {
    LogCapture capture;
    TempFolder folder;
    ChildProcess child;
    ThreadFixture fixture;
    ASSERT_NO_FATAL_FAILURE(startThreadFixture(child, "thread", folder, &fixture));

    RoutineWindowProfile profile(fixture);
    RunCounters before = capture.counters();
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(std::vector<std::string>{threadLine(fixture.threadId, "was terminated")}, lines);
    ASSERT_EQ(1u, lines.size());
    size_t open = lines[0].find('(');
    ASSERT_NE(std::string::npos, open);
    std::string digits = lines[0].substr(open + 1, 8);
    EXPECT_EQ(')', lines[0][open + 9]);
    EXPECT_EQ(std::string::npos, digits.find_first_not_of("0123456789ABCDEF")) << digits;
    EXPECT_EQ(fixture.threadId, std::strtoul(digits.c_str(), nullptr, 16));
    EXPECT_EQ(before.threadsTerminated + 1, capture.counters().threadsTerminated);
    EXPECT_EQ(before.processesTerminated, capture.counters().processesTerminated);
    EXPECT_FALSE(child.wait(0));
}

// A viral thread of a process Windows cannot run without is neither ended nor
// suspended: the process is left running whole.
TEST(ThreadSweep, LeavesTheThreadsOfACriticalProcessAlone) {
    LogCapture capture;
    char system[MAX_PATH + 1] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    // A name on the list that Wine does not ship; removed once its process has ended.
    const std::string copy = std::string(system) + "\\winlogon.exe";
    ASSERT_TRUE(CopyFileA(labProgram("sweep_target.exe").c_str(), copy.c_str(), FALSE));
    struct Remove {
        const std::string& path;
        ~Remove() {
            for (int i = 0; i < 100 && !DeleteFileA(path.c_str()); ++i) Sleep(100);
        }
    } remove{copy};
    TempFolder folder;
    ChildProcess child;
    ThreadFixture fixture;
    ASSERT_NO_FATAL_FAILURE(startThreadFixture(child, "thread", folder, &fixture, copy.c_str()));

    RoutineWindowProfile profile(fixture);
    RunCounters before = capture.counters();
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    char line[240];
    std::snprintf(line, sizeof line,
                  "The process \"winlogon.exe\" contained a viral thread (%08X), but Windows "
                  "cannot run without the process. It was left running: clean the machine "
                  "offline or after a restart.",
                  fixture.threadId);
    EXPECT_EQ(std::vector<std::string>{line}, capture.lines());
    EXPECT_EQ(before.processesLeftRunning + 1, capture.counters().processesLeftRunning);
    EXPECT_EQ(before.threadsTerminated, capture.counters().threadsTerminated);
    EXPECT_EQ(0u, threadSuspendCount(fixture.threadId));
    EXPECT_FALSE(child.wait(0));
}

// Windows can refuse to end a thread or to open it with full access; Wine
// grants everything, so these stand in for the refusals at the lazily bound
// entries the sweep calls. Opening for the stack read stays allowed.
using TerminateRoutine = decltype(kernel32::TerminateThread);
using OpenThreadRoutine = decltype(kernel32::OpenThread);
OpenThreadRoutine realOpenThread = nullptr;

BOOL WINAPI refusedTerminate(HANDLE, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

HANDLE WINAPI openThreadButNotFully(DWORD access, BOOL inherit, DWORD threadId) {
    if (access == 0x1F03FF) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return realOpenThread(access, inherit, threadId);
}

TEST(ThreadSweep, FallsBackToSuspendingTheThreadAndLogsTheOutcome) {
    const struct {
        const char* name;
        bool refuseFullOpen;
        const char* outcome;
        uint32_t suspendCount;
    } rows[] = {
        {"suspended", false, "was suspended", 2},
        {"untouchable", true, "could not be touched", 0},
    };
    kernel32::TerminateThread(nullptr, 0);  // binds the slots
    kernel32::OpenThread(0, FALSE, 0);
    for (const auto& row : rows) {
        LogCapture capture;
        SCOPED_TRACE(row.name);
        TempFolder folder;
        ChildProcess child;
        ThreadFixture fixture;
        ASSERT_NO_FATAL_FAILURE(startThreadFixture(child, "thread", folder, &fixture));
        RoutineWindowProfile profile(fixture);
        RunCounters before = capture.counters();
        {
            SlotOverride<TerminateRoutine> terminate(kernel32::TerminateThread, refusedTerminate);
            realOpenThread = kernel32::OpenThread;
            SlotOverride<OpenThreadRoutine> open(kernel32::OpenThread, row.refuseFullOpen
                                                                           ? openThreadButNotFully
                                                                           : kernel32::OpenThread);
            EXPECT_TRUE(sweepViralProcesses(capture.run()));
        }
        EXPECT_EQ(std::vector<std::string>{threadLine(fixture.threadId, row.outcome)},
                  capture.lines());
        EXPECT_EQ(before.threadsTerminated, capture.counters().threadsTerminated);
        uint32_t previous = 99;
        ASSERT_TRUE(suspendThreadById(fixture.threadId, &previous));
        EXPECT_EQ(row.suspendCount, previous);
        EXPECT_FALSE(child.wait(0));
    }
}

}  // namespace
