#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "platform/LazyCalls.h"
#include "platform/PlatformInfo.h"
#include "process/CriticalProcess.h"
#include "process/ThreadControl.h"
#include "process/ViralSweep.h"
#include "run/MachineActions.h"
#include "run/RunState.h"
#include "support/LogCapture.h"
#include "support/SlotOverride.h"

namespace {

const ProcessSignatureEntry& drevokEntry() {
    return drevokProfile.processSignature.groups[0].entries[0];
}

// A profile whose one signature group holds one entry.
struct OneEntryProfile {
    OneEntryProfile(uint32_t address, uint32_t windowLength, uint32_t processOnly) {
        entry = drevokEntry();
        entry.address = address;
        entry.windowLength = windowLength;
        group = {processOnly, &entry};
        profile->processSignature = {1, 1, &group};
    }
    ScopedProfile profile;
    ProcessSignatureEntry entry;
    ProcessSignatureGroup group;
};

bool threadIsRunning(uint32_t processId) {
    OwnedList<ProcessEntry> list(createProcessList(false));
    if (!list || !seekProcess(list.get(), processId)) return false;
    OwnedList<ThreadEntry> threads(list->threads());
    uint32_t previous = 99;
    if (!threads || !suspendThreadById(threads->threadId(), &previous)) return false;
    resumeThreadById(threads->threadId(), nullptr);
    return previous == 0;
}

TEST(ViralSweep, TerminatesTheViralProcessAndLeavesTheDecoy) {
    LogCapture capture;
    ScopedProfile profile;
    TempFolder folder;
    ChildProcess viral, decoy;
    ASSERT_TRUE(startFixture(viral, "sweep_target.exe", "viral", folder));
    ASSERT_TRUE(startFixture(decoy, "sweep_target.exe", "decoy", folder));
    RunCounters before = capture.counters();
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    EXPECT_TRUE(viral.wait(kPatience));
    EXPECT_EQ(0u, viral.exitCode());
    EXPECT_FALSE(decoy.wait(0));
    EXPECT_TRUE(threadIsRunning(decoy.id()));
    const std::vector<std::string> expected = {
        "The process \"sweep_target.exe\" is viral. It has been terminated."};
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(before.processesTerminated + 1, capture.counters().processesTerminated);
    EXPECT_EQ(before.threadsTerminated, capture.counters().threadsTerminated);
}

// A detection-only run names the viral process and leaves it running, frozen in
// neither pass.
TEST(ViralSweep, DetectionOnlyNamesTheProcessAndLeavesItRunning) {
    LogCapture capture;
    capture.run().actions.withholdChanges();
    ScopedProfile profile;
    TempFolder folder;
    ChildProcess viral;
    ASSERT_TRUE(startFixture(viral, "sweep_target.exe", "viral", folder));
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    EXPECT_FALSE(viral.wait(0));
    EXPECT_TRUE(threadIsRunning(viral.id()));
    const std::vector<std::string> expected = {
        "Detection only: the process \"sweep_target.exe\" is viral. A removal run would end it; it "
        "was left running."};
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(1u, capture.counters().processesFound);
    EXPECT_EQ(0u, capture.counters().processesTerminated);
    EXPECT_EQ(0u, capture.run().actions.changesMade());
}

// Windows can refuse to end a process or to open its threads (a protected or
// higher-privileged process); Wine grants everything, so these stand in for
// the refusals at the lazily bound entries the sweep calls.
using TerminateRoutine = decltype(kernel32::TerminateProcess);
using OpenThreadRoutine = decltype(kernel32::OpenThread);

BOOL WINAPI refusedTerminate(HANDLE, UINT) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

HANDLE WINAPI refusedOpenThread(DWORD, BOOL, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

uint32_t suspendCount(uint32_t processId) {
    OwnedList<ProcessEntry> list(createProcessList(false));
    if (!list || !seekProcess(list.get(), processId)) return 99;
    OwnedList<ThreadEntry> threads(list->threads());
    return threads ? threadSuspendCount(threads->threadId()) : 99;
}

TEST(ViralSweep, FallsBackToSuspendingAndLogsTheOutcome) {
    const struct {
        const char* name;
        bool refuseTerminate, refuseOpenThread;
        const char* line;
        bool ends;
        uint32_t suspendCount;
        uint32_t terminated;
    } rows[] = {
        {"terminated", false, false,
         "The process \"sweep_target.exe\" is viral. It has been terminated.", true, 0, 1},
        {"suspended", true, false,
         "The process \"sweep_target.exe\" is viral. It has been suspended.", false, 2, 0},
        {"untouchable", true, true,
         "The process \"sweep_target.exe\" is viral. But it can't be touched.", false, 0, 0},
    };
    kernel32::TerminateProcess(nullptr, 0);  // binds the slots
    kernel32::OpenThread(0, FALSE, 0);
    for (const auto& row : rows) {
        LogCapture capture;
        SCOPED_TRACE(row.name);
        ScopedProfile profile;
        TempFolder folder;
        ChildProcess viral;
        ASSERT_TRUE(startFixture(viral, "sweep_target.exe", "viral", folder));
        RunCounters before = capture.counters();
        {
            SlotOverride<TerminateRoutine> terminate(
                kernel32::TerminateProcess,
                row.refuseTerminate ? refusedTerminate : kernel32::TerminateProcess);
            SlotOverride<OpenThreadRoutine> open(kernel32::OpenThread, row.refuseOpenThread
                                                                           ? refusedOpenThread
                                                                           : kernel32::OpenThread);
            EXPECT_TRUE(sweepViralProcesses(capture.run()));
        }
        EXPECT_EQ(std::vector<std::string>{row.line}, capture.lines());
        EXPECT_EQ(before.processesTerminated + row.terminated,
                  capture.counters().processesTerminated);
        EXPECT_EQ(row.ends, viral.wait(row.ends ? 5000 : 0));
        if (!row.ends) {
            EXPECT_EQ(row.suspendCount, suspendCount(viral.id()));
        }
    }
}

TEST(ViralSweep, ACleanMachineTakesOnePassAndLogsNothing) {
    LogCapture capture;
    ScopedProfile profile;
    TempFolder folder;
    ChildProcess plain, decoy;
    ASSERT_TRUE(startFixture(plain, "sweep_target.exe", "plain", folder));
    ASSERT_TRUE(startFixture(decoy, "sweep_target.exe", "decoy", folder));
    RunCounters before = capture.counters();
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(before.processesTerminated, capture.counters().processesTerminated);
    EXPECT_TRUE(threadIsRunning(plain.id()));
    EXPECT_TRUE(threadIsRunning(decoy.id()));
}

TEST(ViralSweep, ListedNamesMatchInAnyLetterCase) {
    LogCapture capture;
    ScopedProfile profile;
    const char* const names[] = {"other.exe", "NAMED_target.EXE", nullptr};
    profile->processNames = names;
    TempFolder folder;
    std::string copy = folder.file("Named_Target.exe");
    ASSERT_TRUE(CopyFileA(labProgram("sweep_target.exe").c_str(), copy.c_str(), FALSE));
    ChildProcess named;
    ASSERT_TRUE(startFixture(named, copy.c_str(), "plain", folder));
    RunCounters before = capture.counters();
    EXPECT_TRUE(sweepViralProcesses(capture.run()));
    EXPECT_TRUE(named.wait(kPatience));
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_STRCASEEQ("The process \"Named_Target.exe\" is viral. It has been terminated.",
                     lines[0].c_str());
    EXPECT_EQ(before.processesTerminated + 1, capture.counters().processesTerminated);
}

uint8_t imageHeld[512];

// Windows stops a read at the first page that is not mapped; Wine reads
// reserved and free pages as well. This stands in for Windows' answer: a read
// that reaches `unmappedFrom` fails after copying what lies before it, or (the
// second form) succeeds with a short count.
using ReadRoutine = decltype(kernel32::ReadProcessMemory);
ReadRoutine realRead = nullptr;
uint32_t unmappedFrom = 0;
bool shortCountInstead = false;

BOOL WINAPI pageBoundedRead(HANDLE process, LPCVOID address, LPVOID into, SIZE_T size,
                            SIZE_T* read) {
    uint32_t start = reinterpret_cast<uint32_t>(address);
    if (unmappedFrom == 0 || start + size <= unmappedFrom)
        return realRead(process, address, into, size, read);
    SIZE_T readable = start < unmappedFrom ? unmappedFrom - start : 0;
    BOOL copied = realRead(process, address, into, readable, read);
    if (shortCountInstead) return copied;
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
}

// The window rules, tested against this process's own memory.
TEST(SignatureMatch, ReadsOnlyWholeWindowsAndPlacesThemByTheRules) {
    std::string pattern = decodedBodyPattern();
    std::vector<uint8_t> memory(8192);
    uint8_t* pageEnd = memory.data() + 4096;
    uint8_t* patternStart = pageEnd - pattern.size();
    std::copy(pattern.begin(), pattern.end(), patternStart);
    std::copy(pattern.begin(), pattern.end(), imageHeld + 7);
    uint32_t at = reinterpret_cast<uint32_t>(patternStart);
    uint32_t end = reinterpret_cast<uint32_t>(pageEnd);
    uint32_t image = reinterpret_cast<uint32_t>(GetModuleHandleA(nullptr));
    uint32_t held = reinterpret_cast<uint32_t>(imageHeld);
    const uint32_t routine = 0x00123450;

    const struct {
        const char* name;
        uint32_t address, window, processOnly, routineStart, unmappedFrom;
        bool shortCount;
        bool matches;
    } rows[] = {
        {"window wholly readable", at - 195, 300, 1, 0, end, false, true},
        {"window runs into an unmapped page", at - 195, 512, 1, 0, end, false, false},
        {"window read short", at - 195, 512, 1, 0, end, true, false},
        {"pattern as long as its window, at its start", at, 105, 1, 0, 0, false, true},
        {"pattern as long as its window, one byte in", at - 1, 105, 1, 0, 0, false, false},
        {"pattern longer than its window", at, 100, 1, 0, 0, false, false},
        {"relative to the main module", 0u - (held - image), 512, 1, 0, 0, false, true},
        {"relative to the main module, pattern beyond", 0u - (held - image + 8), 512, 1, 0, 0,
         false, false},
        {"around a routine", at - 195 - routine, 300, 0, routine, 0, false, true},
        {"process-only group around a routine", at - 195 - routine, 300, 1, routine, 0, false,
         false},
    };
    OwnedList<ProcessEntry> list(createProcessList(false));
    ASSERT_TRUE(list);
    ASSERT_TRUE(seekProcess(list.get(), GetCurrentProcessId()));
    kernel32::ReadProcessMemory(GetCurrentProcess(), &at, &at, 0, nullptr);  // binds the slot
    realRead = kernel32::ReadProcessMemory;
    SlotOverride<ReadRoutine> seam(kernel32::ReadProcessMemory, pageBoundedRead);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        unmappedFrom = row.unmappedFrom;
        shortCountInstead = row.shortCount;
        OneEntryProfile profile(row.address, row.window, row.processOnly);
        EXPECT_EQ(row.matches, matchesSignature(list.get(), row.routineStart));
    }
}

// ---- processes Windows cannot live without ---------------------------------

// The fixture program copied to `path`; the copy goes once its process has ended.
class FixtureCopy {
public:
    explicit FixtureCopy(std::string path) : path_(std::move(path)) {
        EXPECT_TRUE(CopyFileA(labProgram("sweep_target.exe").c_str(), path_.c_str(), FALSE))
            << path_ << " " << GetLastError();
    }
    ~FixtureCopy() {
        for (int i = 0; i < 100 && !DeleteFileA(path_.c_str()) &&
                        GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(100);
    }
    FixtureCopy(const FixtureCopy&) = delete;
    FixtureCopy& operator=(const FixtureCopy&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

std::string leftRunningLine(const std::string& name) {
    return "The process \"" + name +
           "\" is viral, but Windows cannot run without it. It was left running: clean the "
           "machine offline or after a restart.";
}

// Whichever route finds it, a viral process started from the system folder
// under a listed name keeps running, not even suspended; the same program
// under that name in another folder is ended.
TEST(CriticalProcesses, AreLeftRunningOnEveryRouteAndTheSameNameElsewhereIsEnded) {
    identifyPlatform();
    const char* const listed[] = {"other.exe", unshippedCriticalName(), nullptr};
    const struct {
        const char* route;
        const char* mode;
        bool byName;
    } rows[] = {
        {"memory signature", "viral", false},
        {"profile's process names", "plain", true},
    };
    for (const auto& row : rows) {
        LogCapture capture;
        SCOPED_TRACE(row.route);
        ScopedProfile profile;
        if (row.byName) profile->processNames = listed;
        TempFolder folder;
        FixtureCopy critical(systemFolder() + "\\" + unshippedCriticalName());
        FixtureCopy elsewhere(folder.file(unshippedCriticalName()));
        ChildProcess kept, ended;
        ASSERT_TRUE(startFixture(kept, critical.path(), row.mode, folder));
        ASSERT_TRUE(startFixture(ended, elsewhere.path(), row.mode, folder));
        RunCounters before = capture.counters();
        EXPECT_TRUE(sweepViralProcesses(capture.run()));
        EXPECT_TRUE(ended.wait(kPatience));
        EXPECT_FALSE(kept.wait(0));
        EXPECT_EQ(0u, suspendCount(kept.id()));
        std::vector<std::string> lines = capture.lines();
        ASSERT_EQ(2u, lines.size());
        // The list order of the two is the snapshot's.
        std::string terminated = "The process \"" + std::string(unshippedCriticalName()) +
                                 "\" is viral. It has been terminated.";
        EXPECT_TRUE(
            (lines[0] == leftRunningLine(unshippedCriticalName()) && lines[1] == terminated) ||
            (lines[1] == leftRunningLine(unshippedCriticalName()) && lines[0] == terminated))
            << lines[0] << "\n"
            << lines[1];
        EXPECT_EQ(before.processesLeftRunning + 1, capture.counters().processesLeftRunning);
        EXPECT_EQ(before.processesTerminated + 1, capture.counters().processesTerminated);
    }
}

// The guard sits in the action layer: every step that ends or freezes a
// process, or one of its threads, is refused for a critical one, whoever asks
// (a run's steps or the library's own offers); the same program under that
// name in another folder is ended or frozen as usual.
using Step = bool (*)(MachineActions& actions, ProcessEntry* process);

bool onFirstThread(ProcessEntry* process, bool (*act)(MachineActions&, ProcessEntry*, uint32_t),
                   MachineActions& actions) {
    OwnedList<ThreadEntry> threads(process->threads());
    return threads && act(actions, process, threads->threadId());
}

TEST(CriticalProcesses, EveryStepThatEndsOrFreezesOneIsRefused) {
    identifyPlatform();
    enum class Effect { EndsProcess, EndsThread, Suspends };
    const struct {
        const char* step;
        Step act;
        Effect effect;
    } steps[] = {
        {"end the process",
         [](MachineActions& a, ProcessEntry* p) { return terminateViralProcess(a, p); },
         Effect::EndsProcess},
        {"suspend its threads",
         [](MachineActions& a, ProcessEntry* p) { return suspendProcessThreads(a, p); },
         Effect::Suspends},
        {"end a thread",
         [](MachineActions& a, ProcessEntry* p) {
             return onFirstThread(p, terminateViralThread, a);
         },
         Effect::EndsThread},
        {"suspend a thread",
         [](MachineActions& a, ProcessEntry* p) { return onFirstThread(p, suspendViralThread, a); },
         Effect::Suspends},
        {"the library's own end", [](MachineActions&, ProcessEntry* p) { return p->terminate(); },
         Effect::EndsProcess},
        {"the library's own suspension",
         [](MachineActions&, ProcessEntry* p) {
             OwnedList<ThreadEntry> threads(p->threads());
             return threads && suspendThreadById(threads->threadId(), nullptr);
         },
         Effect::Suspends},
    };
    TempFolder folder;
    FixtureCopy inSystem(systemFolder() + "\\" + unshippedCriticalName());
    FixtureCopy elsewhere(folder.file(unshippedCriticalName()));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        for (bool critical : {true, false}) {
            SCOPED_TRACE(critical ? "in the system folder" : "in another folder");
            ChildProcess child;
            ASSERT_TRUE(startFixture(child, critical ? inSystem.path() : elsewhere.path(), "plain",
                                     folder));
            OwnedList<ProcessEntry> list(createProcessList(false));
            ASSERT_TRUE(list && seekProcess(list.get(), child.id()));
            MachineActions actions;
            bool done = step.act(actions, list.get());
            if (critical) {
                EXPECT_FALSE(done);
                EXPECT_FALSE(child.wait(0));
                EXPECT_EQ(0u, suspendCount(child.id()));
            } else {
                EXPECT_TRUE(done);
                if (step.effect == Effect::EndsProcess) {
                    EXPECT_TRUE(child.wait(kPatience));
                }
                if (step.effect == Effect::Suspends) {
                    EXPECT_EQ(1u, suspendCount(child.id()));
                }
            }
        }
    }
}

// The system's own marking, where it offers one: Wine's answer cannot be relied
// on, so our own ntquery_double.dll stands in at ntdll's export of the query,
// where the lazily bound slot looks it up by name, and marks one process alone.
using QueryRoutine = decltype(ntdll::NtQueryInformationProcess);

// The query as a lookup by name in ntdll finds it.
QueryRoutine lookedUpQuery() {
    return reinterpret_cast<QueryRoutine>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
}

class MarkingDouble {
public:
    explicit MarkingDouble(uint32_t processId)
        : marked_("REMEDEX_MARKED_PROCESS", std::to_string(processId)),
          library_(LoadLibraryA(labProgram("ntquery_double.dll").c_str())) {}
    ~MarkingDouble() {
        if (library_) FreeLibrary(library_);
    }
    MarkingDouble(const MarkingDouble&) = delete;
    MarkingDouble& operator=(const MarkingDouble&) = delete;
    bool loaded() const { return library_ != nullptr; }

private:
    ScopedEnvironmentVariable marked_;
    HMODULE library_;
};

TEST(CriticalProcesses, AProcessTheSystemMarksCriticalIsLeftRunning) {
    LogCapture capture;
    identifyPlatform();
    if (!platformInfo.isNT) GTEST_SKIP() << "the 95 family has no such marking";
    ScopedProfile profile;
    TempFolder folder;
    ChildProcess marked, plainViral;
    ASSERT_TRUE(startFixture(marked, "sweep_target.exe", "viral", folder));
    ASSERT_TRUE(startFixture(plainViral, "sweep_target.exe", "viral", folder));
    const QueryRoutine real = lookedUpQuery();
    MarkingDouble marking(marked.id());
    ASSERT_TRUE(marking.loaded());
    const QueryRoutine query = lookedUpQuery();
    ASSERT_NE(real, query) << "the double is not in place";
    RunCounters before = capture.counters();
    {
        SlotOverride<QueryRoutine> seam(ntdll::NtQueryInformationProcess, query);
        EXPECT_TRUE(sweepViralProcesses(capture.run()));
    }
    EXPECT_TRUE(plainViral.wait(kPatience));
    EXPECT_FALSE(marked.wait(0));
    EXPECT_EQ(0u, suspendCount(marked.id()));
    std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), leftRunningLine("sweep_target.exe")));
    EXPECT_EQ(before.processesLeftRunning + 1, capture.counters().processesLeftRunning);
    EXPECT_EQ(before.processesTerminated + 1, capture.counters().processesTerminated);
}

// A process record as a snapshot gives it: an id, a name and an image path.
class RecordedProcess : public ProcessEntry {
public:
    RecordedProcess(uint32_t id, const char* name, const char* path)
        : id_(id), name_(name), path_(path) {}
    SnapshotCursor* clone() const override { return nullptr; }
    bool isEmpty() const override { return false; }
    bool isFirst() const override { return true; }
    bool isLast() const override { return true; }
    bool next() override { return false; }
    bool previous() override { return false; }
    bool first() override { return true; }
    bool last() override { return true; }
    uint32_t count() const override { return 1; }
    uint32_t processId() const override { return id_; }
    uint32_t parentProcessId() const override { return 0; }
    const char* name() override { return name_; }
    const char* imagePath() override { return path_; }
    int32_t basePriority() const override { return 8; }
    uint32_t threadCount() const override { return 1; }
    RegionEntry* memoryRegions() override { return nullptr; }
    ModuleEntry* modules() override { return nullptr; }
    ThreadEntry* threads() override { return nullptr; }
    bool terminate() override { return false; }

private:
    uint32_t id_;
    const char* name_;
    const char* path_;
};

// By full path in the system folder (also in the kernel's own path forms), by
// id for the two processes without an image, never by name alone, except
// that a listed name whose path cannot be read counts.
TEST(CriticalProcesses, AreKnownByFullPathOrIdNeverByNameAlone) {
    identifyPlatform();
    TempFolder folder;
    FixtureCopy inSystem(systemFolder() + "\\" + unshippedCriticalName());
    FixtureCopy elsewhere(folder.file(unshippedCriticalName()));
    const std::string systemSubfolder = systemFolder().substr(windowsFolder().size());
    const std::string kernelForm = "\\??\\" + std::string(inSystem.path());
    const std::string rootForm = "\\SystemRoot" + systemSubfolder + "\\" + unshippedCriticalName();
    const bool nt = platformInfo.isNT != 0;
    const struct {
        const char* note;
        uint32_t id;
        const char* name;
        const char* path;
        bool critical;
    } rows[] = {
        {"listed image in the system folder", 0x5000, unshippedCriticalName(), inSystem.path(),
         true},
        {"the same name elsewhere", 0x5000, unshippedCriticalName(), elsewhere.path(), false},
        {"listed name, path not readable", 0x5000, unshippedCriticalName(), nullptr, true},
        {"other name, path not readable", 0x5000, "other.exe", nullptr, false},
        {"the kernel's \\??\\ form", 0x5000, unshippedCriticalName(), kernelForm.c_str(), true},
        {"the kernel's \\SystemRoot form", 0x5000, unshippedCriticalName(), rootForm.c_str(), true},
        {"idle process", 0, "[System Process]", nullptr, nt},
        {"System process", systemProcessId(), "System", nullptr, nt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        RecordedProcess process(row.id, row.name, row.path);
        EXPECT_EQ(row.critical, isCriticalProcess(&process));
    }
}

}  // namespace
