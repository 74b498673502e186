#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "app/RunState.h"
#include "process/ViralSweep.h"
#include "support/LogCapture.h"

namespace {

struct ThreadFixture {
    unsigned routine = 0;
    unsigned pattern = 0;
    unsigned threadId = 0;
};

bool seekThread(ThreadEntry* threads, uint32_t threadId) {
    threads->first();
    do {
        if (threads->threadId() == threadId) return true;
    } while (threads->next());
    return false;
}

// A thread started through the run-time library's _beginthread is judged by
// its own routine: the sweep looks through the wrapper it started in.
TEST(ThreadSweep, JudgesAWrappedThreadByItsOwnRoutine) {
    TempFolder folder;
    ChildProcess child;
    std::string info;
    ASSERT_TRUE(startFixture(child, "sweep_target.exe", "thread", folder, &info));
    ThreadFixture fixture;
    ASSERT_EQ(3, std::sscanf(info.c_str(), "%x %x %x", &fixture.routine, &fixture.pattern,
                             &fixture.threadId));

    {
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
        EXPECT_EQ(fixture.routine, resolveThreadRoutine(threads.get(), modules.get()));
    }

    ScopedProfile profile;
    profile->sweepThreads = 1;
    ProcessSignatureEntry entry = drevokProfile.processSignature.groups[0].entries[0];
    // A window exactly as long as the pattern: only the routine itself leads to it.
    entry.address = fixture.pattern + 40 - fixture.routine;
    entry.windowLength = entry.patternLength;
    const ProcessSignatureGroup group = {0, &entry};
    profile->processSignature = {1, 1, &group};
    RunCounters before = runCounters;
    LogCapture capture;
    EXPECT_TRUE(sweepViralProcesses());
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "The process \"sweep_target.exe\" contained a viral thread (%08X). The thread "
                  "was terminated.",
                  fixture.threadId);
    EXPECT_EQ(std::vector<std::string>{expected}, capture.lines());
    EXPECT_EQ(before.threadsTerminated + 1, runCounters.threadsTerminated);
    EXPECT_EQ(before.processesTerminated, runCounters.processesTerminated);
    EXPECT_FALSE(child.wait(0));
}

}  // namespace
