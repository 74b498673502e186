#include "process/ThreadControl.h"

#include "platform/LazyCalls.h"
#include "process/CriticalProcess.h"
#include "process/LazyHandle.h"
#include "run/MachineActions.h"

namespace {

// Outside any run: the library's own offer.
bool changeSuspension(uint32_t threadId, uint32_t* previousCount, bool suspend) {
    LazyHandle thread(kernel32::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return false;
    MachineActions actions;
    uint32_t count = 0;
    if (!(suspend ? actions.suspendThread(thread.get(),
                                          FoundProcess::owningThread(threadId).identity(), &count)
                  : actions.resumeThread(thread.get(), &count)))
        return false;
    if (previousCount) *previousCount = count;
    return true;
}

}  // namespace

bool suspendThreadById(uint32_t threadId, uint32_t* previousCount) {
    return changeSuspension(threadId, previousCount, true);
}

bool resumeThreadById(uint32_t threadId, uint32_t* previousCount) {
    return changeSuspension(threadId, previousCount, false);
}
