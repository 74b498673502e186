#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ProcessTestSupport.h"
#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"
#include "process/NativeLists.h"
#include "process/SnapshotPlatform.h"
#include "process/StackOffsets.h"
#include "process/ThreadControl.h"
#include "process/ToolhelpLists.h"
#include "support/SlotOverride.h"

namespace {

// A thread of this process that tells where its stack and block are, then waits.
struct Worker {
    static DWORD WINAPI routine(void* self) {
        Worker* worker = static_cast<Worker*>(self);
        worker->teb = ownTebAddress();
        worker->stackTop = ownStackTop();
        SetEvent(worker->started.get());
        WaitForSingleObject(worker->stop.get(), INFINITE);
        return 0;
    }
    Worker()
        : started(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread(CreateThread(nullptr, 0, routine, this, 0, &id)) {
        WaitForSingleObject(started.get(), kPatience);
    }
    ~Worker() {
        SetEvent(stop.get());
        WaitForSingleObject(thread.get(), kPatience);
    }
    UniqueHandle started;
    UniqueHandle stop;
    DWORD id = 0;
    UniqueHandle thread;
    volatile uint32_t teb = 0;
    volatile uint32_t stackTop = 0;
};

TEST(ThreadEntries, ReadTheStackAndStartOfAnotherThread) {
    Worker worker;
    ASSERT_NE(0u, worker.teb);
    ASSERT_TRUE(refreshSnapshotPlatform());
    for (const ProviderRow& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        ASSERT_TRUE(seekProcess(list.get(), GetCurrentProcessId()));
        OwnedList<ThreadEntry> threads(list->threads());
        ASSERT_TRUE(threads);
        EXPECT_NE(0u, createdThreadStartOffset);
        ASSERT_TRUE(seekThread(threads.get(), worker.id));
        EXPECT_EQ(GetCurrentProcessId(), threads->processId());
        EXPECT_EQ(0u, threads->spareValue());
        const StackInfo* stack = threads->stackInfo();
        ASSERT_NE(nullptr, stack);
        EXPECT_EQ(worker.teb, stack->tebAddress);
        EXPECT_EQ(worker.stackTop, stack->stackTop);
        EXPECT_LE(stack->stackLimit, stack->stackPointer);
        EXPECT_LE(stack->stackPointer, stack->stackTop);
        EXPECT_EQ(stack, threads->stackInfo());
        EXPECT_EQ(reinterpret_cast<uint32_t>(&Worker::routine), threads->startAddress());
    }
}

TEST(ThreadEntries, TerminateWaitsForTheEnd) {
    TempFolder folder;
    ChildProcess threadOwner;
    ChildProcess processOwner;
    ASSERT_TRUE(startFixture(threadOwner, "sweep_target.exe", "plain", folder));
    ASSERT_TRUE(startFixture(processOwner, "sweep_target.exe", "plain", folder));
    OwnedList<ProcessEntry> list(createProcessList(false));
    ASSERT_TRUE(list);

    ASSERT_TRUE(seekProcess(list.get(), threadOwner.id()));
    OwnedList<ThreadEntry> threads(list->threads());
    ASSERT_TRUE(threads);
    UniqueHandle watched(OpenThread(SYNCHRONIZE, FALSE, threads->threadId()));
    ASSERT_TRUE(watched);
    EXPECT_TRUE(threads->terminate());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watched.get(), 0));

    ASSERT_TRUE(seekProcess(list.get(), processOwner.id()));
    EXPECT_TRUE(list->terminate());
    EXPECT_TRUE(processOwner.wait(0));
    EXPECT_EQ(0u, processOwner.exitCode());
}

TEST(ThreadControl, SuspendAndResumeCountByThreadId) {
    Worker worker;
    const struct {
        bool suspend;
        uint32_t previous;
    } steps[] = {{true, 0}, {true, 1}, {false, 2}, {false, 1}, {false, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.previous);
        uint32_t previous = 99;
        EXPECT_TRUE(step.suspend ? suspendThreadById(worker.id, &previous)
                                 : resumeThreadById(worker.id, &previous));
        EXPECT_EQ(step.previous, previous);
    }
    EXPECT_FALSE(suspendThreadById(0, nullptr));
}

using AdjustRoutine = decltype(advapi32::AdjustTokenPrivileges);
AdjustRoutine realAdjust = nullptr;
int adjustCalls = 0;

BOOL WINAPI countingAdjust(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                           PTOKEN_PRIVILEGES previous, PDWORD returned) {
    ++adjustCalls;
    return realAdjust(token, disableAll, state, length, previous, returned);
}

TEST(TokenPrivilege, SwitchesOnlyWhenTheStateDiffers) {
    OwnedList<ProcessEntry> bindsTheSlots(createProcessList(false));
    HANDLE opened = nullptr;
    ASSERT_TRUE(
        OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened));
    UniqueHandle token(opened);
    ASSERT_TRUE(setTokenPrivilege(token.get(), "SeShutdownPrivilege", true, nullptr));
    realAdjust = advapi32::AdjustTokenPrivileges;
    SlotOverride<AdjustRoutine> seam(advapi32::AdjustTokenPrivileges, countingAdjust);
    const struct {
        const char* privilege;
        bool enable;
        bool result;
        bool wasEnabled;
        int calls;
    } rows[] = {
        {"SeShutdownPrivilege", true, true, true, 0},
        {"SeShutdownPrivilege", false, true, true, 1},
        {"SeShutdownPrivilege", false, true, false, 0},
        {"SeShutdownPrivilege", true, true, false, 1},
        {"SeNoSuchPrivilege", true, false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.privilege) + (row.enable ? " on" : " off"));
        adjustCalls = 0;
        bool wasEnabled = !row.wasEnabled;
        EXPECT_EQ(row.result,
                  setTokenPrivilege(token.get(), row.privilege, row.enable, &wasEnabled));
        if (row.result) {
            EXPECT_EQ(row.wasEnabled, wasEnabled);
        }
        EXPECT_EQ(row.calls, adjustCalls);
    }
}

}  // namespace

namespace {

std::vector<uint32_t> threadIds(ThreadEntry* threads) {
    std::vector<uint32_t> ids;
    threads->first();
    do ids.push_back(threads->threadId());
    while (threads->next());
    return ids;
}

// A thread list holds exactly its own process's threads, also past one chunk.
TEST(ThreadLists, HoldEveryThreadOfTheirProcessOnly) {
    TempFolder folder;
    ChildProcess crowd;
    ASSERT_TRUE(startFixture(crowd, "sweep_target.exe", "crowd", folder));
    ASSERT_TRUE(refreshSnapshotPlatform());
    std::vector<uint32_t> seen;
    for (const ProviderRow& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        ASSERT_TRUE(seekProcess(list.get(), crowd.id()));
        EXPECT_EQ(131u, list->threadCount());
        OwnedList<ThreadEntry> threads(list->threads());
        ASSERT_TRUE(threads);
        std::vector<uint32_t> ids = threadIds(threads.get());
        EXPECT_EQ(131u, ids.size());
        threads->first();
        do EXPECT_EQ(crowd.id(), threads->processId());
        while (threads->next());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
        if (!seen.empty()) {
            EXPECT_EQ(seen, ids);
        }
        seen = ids;
    }
}

uint32_t fileEntryPoint(const std::string& path) {
    std::string image = readFile(path);
    if (image.size() < 0x200) return 0;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const IMAGE_NT_HEADERS32* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    return headers->OptionalHeader.ImageBase + headers->OptionalHeader.AddressOfEntryPoint;
}

// The first record is taken for the initial thread, which started at the
// program's entry point.
TEST(ThreadEntries, TheInitialThreadStartsAtTheEntryPoint) {
    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(startFixture(child, "sweep_target.exe", "plain", folder));
    uint32_t entry = fileEntryPoint(labProgram("sweep_target.exe"));
    ASSERT_NE(0u, entry);
    ASSERT_TRUE(refreshSnapshotPlatform());
    for (const ProviderRow& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        ASSERT_TRUE(seekProcess(list.get(), child.id()));
        OwnedList<ThreadEntry> threads(list->threads());
        ASSERT_TRUE(threads);
        EXPECT_EQ(entry, threads->startAddress())
            << "distance to the entry point " << mainThreadStartOffset;
    }
}

}  // namespace

namespace {

using ThreadQuery = decltype(ntdll::NtQueryInformationThread);
ThreadQuery realThreadQuery = nullptr;
uint32_t systemStart = 0;

// Windows answers the Win32 start address (class 9); Wine answers 0. This
// answers a chosen value for class 9 and leaves every other class to the system.
NTSTATUS_T WINAPI chosenStartAddress(HANDLE thread, ULONG informationClass, PVOID into, ULONG size,
                                     PULONG returned) {
    if (informationClass != 9)
        return realThreadQuery(thread, informationClass, into, size, returned);
    if (size < sizeof(systemStart)) return kStatusInfoLengthMismatch;
    std::memcpy(into, &systemStart, sizeof(systemStart));
    if (returned) *returned = sizeof(systemStart);
    return 0;
}

TEST(NativeThreadList, TrustsTheSystemsStartAddressFromOneMebibyteUp) {
    Worker worker;
    ASSERT_TRUE(refreshSnapshotPlatform());
    OwnedList<ProcessEntry> list(buildNativeProcessList());
    ASSERT_TRUE(list);
    ASSERT_TRUE(seekProcess(list.get(), GetCurrentProcessId()));
    OwnedList<ThreadEntry> threads(list->threads());
    ASSERT_TRUE(threads);
    ASSERT_TRUE(seekThread(threads.get(), worker.id));
    const uint32_t routine = reinterpret_cast<uint32_t>(&Worker::routine);
    ASSERT_EQ(routine, threads->startAddress());  // binds the slot
    realThreadQuery = ntdll::NtQueryInformationThread;
    SlotOverride<ThreadQuery> seam(ntdll::NtQueryInformationThread, chosenStartAddress);
    const struct {
        uint32_t answered, expected;
    } rows[] = {
        {0x00401234, 0x00401234}, {0x00100000, 0x00100000}, {0x000FFFFF, routine}, {0, routine}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answered);
        systemStart = row.answered;
        EXPECT_EQ(row.expected, threads->startAddress());
    }
}

}  // namespace
