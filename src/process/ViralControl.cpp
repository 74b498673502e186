#include "platform/LazyCalls.h"
#include "process/CriticalProcess.h"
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
    const ProcessIdentity owner = identityOf(process);
    bool failed = false;
    do {
        UniqueHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threads->threadId()));
        if (!thread || !actions.suspendThread(thread.get(), owner)) failed = true;
    } while (threads->next());
    return !failed;
}

bool suspendViralThread(MachineActions& actions, ProcessEntry* process, uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && actions.suspendThread(thread.get(), identityOf(process));
}

bool terminateViralProcess(MachineActions& actions, ProcessEntry* process) {
    LazyHandle handle(kernel32::OpenProcess(kProcessAllAccess, FALSE, process->processId()));
    return handle && actions.terminateProcess(handle.get(), identityOf(process));
}

bool terminateViralThread(MachineActions& actions, ProcessEntry* process, uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && actions.terminateThread(thread.get(), identityOf(process));
}
