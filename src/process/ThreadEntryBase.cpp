#include "process/ThreadEntryBase.h"

#include <cstring>

#include "platform/LazyCalls.h"
#include "process/CriticalProcess.h"
#include "process/LazyHandle.h"
#include "process/SnapshotPlatform.h"
#include "process/StackOffsets.h"
#include "run/MachineActions.h"

namespace {

constexpr DWORD kContextFlags = CONTEXT_i386 | CONTEXT_CONTROL | CONTEXT_SEGMENTS;
constexpr uint32_t kBlockThreadIdOffset = 0x24;

struct ThreadBasicInformation {
    LONG exitStatus;
    uint32_t tebAddress;
    uint32_t processId;
    uint32_t threadId;
    uint32_t affinityMask;
    LONG priority;
    LONG basePriority;
};

// Reads the thread information block at `address` into `block` (0x28 bytes
// room). The block must belong to the thread: a selector translated in the
// caller's context can give the caller's own block instead. On NT the block
// carries its thread id; on Windows 9x every thread's block has an address of
// its own, so the caller's address cannot be the target's.
bool readOwnBlock(HANDLE process, uint32_t address, uint32_t threadId, uint8_t* block) {
    if (address == 0) return false;
    bool nt = snapshotPlatformIsNT();
    if (!nt && address == ownTebAddress() && threadId != kernel32::GetCurrentThreadId())
        return false;
    SIZE_T wanted = nt ? kBlockThreadIdOffset + 4 : sizeof(NT_TIB);
    SIZE_T read = 0;
    if (!kernel32::ReadProcessMemory(process, reinterpret_cast<const void*>(address), block, wanted,
                                     &read) ||
        read != wanted)
        return false;
    if (!nt) return true;
    uint32_t owner;
    std::memcpy(&owner, block + kBlockThreadIdOffset, sizeof(owner));
    return owner == threadId;
}

uint32_t blockFromSelector(HANDLE thread, const CONTEXT& context) {
    LDT_ENTRY entry = {};
    if (!kernel32::GetThreadSelectorEntry(thread, context.SegFs, &entry)) return 0;
    return entry.BaseLow | (static_cast<uint32_t>(entry.HighWord.Bytes.BaseMid) << 16) |
           (static_cast<uint32_t>(entry.HighWord.Bytes.BaseHi) << 24);
}

// The system's own record of the block, asked only on NT where it exists.
uint32_t blockFromSystem(HANDLE thread) {
    if (!snapshotPlatformIsNT()) return 0;
    ThreadBasicInformation basic = {};
    if (ntdll::NtQueryInformationThread(thread, 0, &basic, sizeof(basic), nullptr) != 0) return 0;
    return basic.tebAddress;
}

}  // namespace

bool readTargetValue(HANDLE process, uint32_t address, uint32_t* value) {
    SIZE_T read = 0;
    return kernel32::ReadProcessMemory(process, reinterpret_cast<const void*>(address), value,
                                       sizeof(*value), &read) &&
           read == sizeof(*value);
}

ThreadEntryBase::ThreadEntryBase() { measureStackOffsets(); }

const StackInfo* ThreadEntryBase::stackInfo() {
    uint32_t process = processId();
    uint32_t thread = threadId();
    if (process == 0 || thread == 0) return nullptr;
    if (process == cachedProcessId_ && thread == cachedThreadId_) return &stack_;

    LazyHandle processHandle(
        kernel32::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process));
    if (!processHandle) return nullptr;
    LazyHandle threadHandle(
        kernel32::OpenThread(THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, thread));
    if (!threadHandle) return nullptr;

    CONTEXT context = {};
    context.ContextFlags = kContextFlags;
    if (!kernel32::GetThreadContext(threadHandle.get(), &context)) return nullptr;
    uint8_t block[kBlockThreadIdOffset + 4] = {};
    uint32_t teb = blockFromSelector(threadHandle.get(), context);
    if (!readOwnBlock(processHandle.get(), teb, thread, block)) {
        teb = blockFromSystem(threadHandle.get());
        if (!readOwnBlock(processHandle.get(), teb, thread, block)) return nullptr;
    }
    NT_TIB tib;
    std::memcpy(&tib, block, sizeof(tib));
    stack_.stackLimit = reinterpret_cast<uint32_t>(tib.StackLimit);
    stack_.stackPointer = context.Esp;
    stack_.stackTop = reinterpret_cast<uint32_t>(tib.StackBase) - 1;
    stack_.tebAddress = teb;
    cachedProcessId_ = process;
    cachedThreadId_ = thread;
    return &stack_;
}

uint32_t ThreadEntryBase::startAddress() {
    if (createdThreadStartOffset == 0) return 0;
    LazyHandle process(
        kernel32::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId()));
    if (!process) return 0;
    const StackInfo* stack = stackInfo();
    if (!stack) return 0;
    uint32_t value = 0;
    if (mainThreadStartOffset != 0 && isFirst() &&
        readTargetValue(process.get(), stack->stackTop - mainThreadStartOffset, &value))
        return value;
    if (readTargetValue(process.get(), stack->stackTop - createdThreadStartOffset, &value) &&
        value != 0)
        return value;
    return 0;
}

// SYNCHRONIZE with the terminate right: the wait needs it.
bool ThreadEntryBase::terminate() {
    LazyHandle thread(kernel32::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, threadId()));
    // Outside any run: the library's own offer.
    MachineActions actions;
    if (!thread ||
        !actions.terminateThread(thread.get(), FoundProcess::byId(processId()).identity()))
        return false;
    kernel32::WaitForSingleObject(thread.get(), INFINITE);
    return true;
}
