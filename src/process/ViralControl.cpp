#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/ViralSweep.h"
#include "run/MachineActions.h"

namespace {

constexpr DWORD kThreadAllAccess = 0x1F03FF;
constexpr DWORD kProcessAllAccess = 0x1F0FFF;

}  // namespace

bool suspendProcessThreads(MachineActions& actions, ProcessEntry* process) {
    OwnedList<ThreadEntry> threads(process->threads());
    if (!threads) return false;
    bool failed = false;
    do {
        UniqueHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threads->threadId()));
        if (!thread || !actions.suspendThread(thread.get())) failed = true;
    } while (threads->next());
    return !failed;
}

bool suspendViralThread(MachineActions& actions, uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && actions.suspendThread(thread.get());
}

bool terminateViralProcess(MachineActions& actions, uint32_t processId) {
    LazyHandle process(kernel32::OpenProcess(kProcessAllAccess, FALSE, processId));
    return process && actions.terminateProcess(process.get());
}

bool terminateViralThread(MachineActions& actions, uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && actions.terminateThread(thread.get());
}
