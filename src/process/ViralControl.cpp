#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/ViralSweep.h"

namespace {

constexpr DWORD kThreadAllAccess = 0x1F03FF;
constexpr DWORD kProcessAllAccess = 0x1F0FFF;

}  // namespace

bool suspendProcessThreads(ProcessEntry* process) {
    OwnedList<ThreadEntry> threads(process->threads());
    if (!threads) return false;
    bool failed = false;
    do {
        UniqueHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threads->threadId()));
        if (!thread || SuspendThread(thread.get()) == static_cast<DWORD>(-1)) failed = true;
    } while (threads->next());
    return !failed;
}

bool suspendViralThread(uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && kernel32::SuspendThread(thread.get()) != static_cast<DWORD>(-1);
}

bool terminateViralProcess(uint32_t processId) {
    LazyHandle process(kernel32::OpenProcess(kProcessAllAccess, FALSE, processId));
    return process && kernel32::TerminateProcess(process.get(), 0);
}

bool terminateViralThread(uint32_t threadId) {
    LazyHandle thread(kernel32::OpenThread(kThreadAllAccess, FALSE, threadId));
    return thread && kernel32::TerminateThread(thread.get(), 0);
}
