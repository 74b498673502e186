#pragma once
#include <windows.h>

#include <string>

#include "process/SnapshotCursor.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

// Starts a fixture program of the lab (or the program at a full path) with `arguments` followed by
// a ready file in `folder`, and waits until the fixture has written that file. The file's text goes
// to *info when given. False when the fixture did not get ready.
bool startFixture(ChildProcess& child, const char* program, const std::string& arguments,
                  const TempFolder& folder, std::string* info = nullptr);

// Moves a process list to the record of `processId`; false when absent.
bool seekProcess(ProcessEntry* list, uint32_t processId);

// The profile's body pattern, decoded only in this process's memory.
std::string decodedBodyPattern();

// The two providers, for tests that run the same checks on both.
struct ProviderRow {
    const char* name;
    ProcessEntry* (*build)();
};
extern const ProviderRow kProviders[2];
ProcessEntry* nativeList();
ProcessEntry* toolhelpList();

// Moves the thread list to the thread with that id; false when it is not listed.
bool seekThread(ThreadEntry* threads, uint32_t threadId);

// The thread's suspend count, read by suspending and resuming it with the
// system's own calls (the library refuses to touch a thread of a process
// Windows cannot run without); 99 when the thread cannot be opened.
uint32_t threadSuspendCount(uint32_t threadId);
