#include "platform/LazyCalls.h"
#include "run/MachineActions.h"

namespace {
constexpr DWORD kSuspendFailed = static_cast<DWORD>(-1);
}  // namespace

bool MachineActions::terminateProcess(HANDLE handle, const ProcessIdentity& process) {
    if (isCriticalProcess(process)) return refuse();
    if (!begin()) return false;
    bool ended = kernel32::TerminateProcess(handle, 0) != 0;
    return done(ended, ended);
}

bool MachineActions::terminateThread(HANDLE thread, const ProcessIdentity& process) {
    if (isCriticalProcess(process)) return refuse();
    if (!begin()) return false;
    bool ended = kernel32::TerminateThread(thread, 0) != 0;
    return done(ended, ended);
}

bool MachineActions::suspendThread(HANDLE thread, const ProcessIdentity& process,
                                   uint32_t* previousCount) {
    if (isCriticalProcess(process)) return refuse();
    if (!begin()) return false;
    DWORD count = kernel32::SuspendThread(thread);
    if (count != kSuspendFailed && previousCount) *previousCount = count;
    return done(count != kSuspendFailed, count != kSuspendFailed);
}

bool MachineActions::resumeThread(HANDLE thread, uint32_t* previousCount) {
    if (!begin()) return false;
    DWORD count = kernel32::ResumeThread(thread);
    if (count != kSuspendFailed && previousCount) *previousCount = count;
    return done(count != kSuspendFailed, count != kSuspendFailed);
}
