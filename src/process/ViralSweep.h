#pragma once
#include <cstdint>

#include "process/SnapshotCursor.h"

class MachineActions;
class RunState;

// The sweep of the threat's processes and threads: a quiet first pass that
// suspends everything viral and, when it found something, a second pass that
// terminates what it can and logs every viral process and thread. False when
// no process list could be made.
bool sweepViralProcesses(RunState& run);

// The profile's process signature, tested against the process as a whole
// (routineStart 0) or around a thread's start routine.
bool matchesSignature(ProcessEntry* process, uint32_t routineStart);

// The thread's start routine, looking through the run-time library's thread
// wrappers; 0 when there is none.
uint32_t resolveThreadRoutine(ThreadEntry* thread, ModuleEntry* modules);

// Each acts on the process at the list's cursor, or on its thread `threadId`.
bool suspendProcessThreads(MachineActions& actions, ProcessEntry* process);
bool suspendViralThread(MachineActions& actions, ProcessEntry* process, uint32_t threadId);
bool terminateViralProcess(MachineActions& actions, ProcessEntry* process);
bool terminateViralThread(MachineActions& actions, ProcessEntry* process, uint32_t threadId);
