#include "process/ThreadControl.h"

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"

namespace {

bool changeSuspension(uint32_t threadId, uint32_t* previousCount, DWORD(WINAPI* change)(HANDLE)) {
    LazyHandle thread(kernel32::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return false;
    DWORD count = change(thread.get());
    if (count == static_cast<DWORD>(-1)) return false;
    if (previousCount) *previousCount = count;
    return true;
}

}  // namespace

bool suspendThreadById(uint32_t threadId, uint32_t* previousCount) {
    return changeSuspension(threadId, previousCount, kernel32::SuspendThread);
}

bool resumeThreadById(uint32_t threadId, uint32_t* previousCount) {
    return changeSuspension(threadId, previousCount, kernel32::ResumeThread);
}
