#include <process.h>

#include <cstring>

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/StackOffsets.h"
#include "process/ThreadEntryBase.h"
#include "process/ViralSweep.h"

namespace {

constexpr uint32_t kScannedCodeBytes = 256;
constexpr uint32_t kBlockReach = 256;

// Where the run-time library's thread wrapper keeps the routine it calls,
// learned by a probe thread of our own started through the same wrapper.
struct CrtThreadLayout {
    bool found;
    uint32_t kind;  // 0: on the stack; 1: in a block the stack points to
    uint32_t stackDistance;
    uint32_t blockOffset;
};

using BeginThread = uintptr_t(__cdecl*)(void(__cdecl*)(void*), unsigned, void*);
using BeginThreadEx = uintptr_t(__cdecl*)(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                          unsigned, unsigned*);

// Scans the probe's own stack down from just below its base to its frame for
// its own routine address, directly or inside a block a stack value points to.
// Blocks are read with ReadProcessMemory, which fails instead of faulting.
void probeOwnStack(uint32_t routine, const void* frame, CrtThreadLayout* layout) {
    uint32_t top = ownStackTop();
    const uint8_t* bottom = static_cast<const uint8_t*>(frame);
    for (const uint8_t* slot = reinterpret_cast<const uint8_t*>(top - 3); slot >= bottom; --slot) {
        uint32_t held;
        std::memcpy(&held, slot, sizeof(held));
        uint32_t distance = top - reinterpret_cast<uint32_t>(slot);
        if (held == routine) {
            *layout = {true, 0, distance, 0};
            return;
        }
        if (held == 0) continue;
        uint8_t block[kBlockReach + 3];
        SIZE_T read = 0;
        if (!kernel32::ReadProcessMemory(kernel32::GetCurrentProcess(),
                                         reinterpret_cast<const void*>(held), block, sizeof(block),
                                         &read) ||
            read != sizeof(block))
            continue;
        for (uint32_t offset = 0; offset < kBlockReach; ++offset) {
            uint32_t value;
            std::memcpy(&value, block + offset, sizeof(value));
            if (value == routine) {
                *layout = {true, 1, distance, offset};
                return;
            }
        }
    }
}

void __cdecl probeRoutine(void* layout) {
    probeOwnStack(reinterpret_cast<uint32_t>(&probeRoutine), __builtin_frame_address(0),
                  static_cast<CrtThreadLayout*>(layout));
}

unsigned __stdcall probeRoutineEx(void* layout) {
    probeOwnStack(reinterpret_cast<uint32_t>(&probeRoutineEx), __builtin_frame_address(0),
                  static_cast<CrtThreadLayout*>(layout));
    return 0;
}

bool codeHolds(FARPROC routine, uint32_t value) {
    const uint8_t* code = reinterpret_cast<const uint8_t*>(routine);
    for (uint32_t i = 0; i < kScannedCodeBytes; ++i) {
        uint32_t held;
        std::memcpy(&held, code + i, sizeof(held));
        if (held == value) return true;
    }
    return false;
}

// Starts a probe through the library's wrapper whose code refers to `mine`.
void probeWrappers(HMODULE library, uint32_t mine, CrtThreadLayout* layout) {
    FARPROC begin = GetProcAddress(library, "_beginthread");
    if (!begin) return;
    if (codeHolds(begin, mine)) {
        uintptr_t thread = reinterpret_cast<BeginThread>(reinterpret_cast<void (*)()>(begin))(
            probeRoutine, 0, layout);
        // The wrapper closes its handle when the thread ends, so a failed
        // wait means the probe has already finished.
        if (thread != static_cast<uintptr_t>(-1) && thread != 0)
            kernel32::WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
        return;
    }
    FARPROC beginEx = GetProcAddress(library, "_beginthreadex");
    if (!beginEx || !codeHolds(beginEx, mine)) return;
    unsigned id = 0;
    LazyHandle thread(reinterpret_cast<HANDLE>(reinterpret_cast<BeginThreadEx>(
        reinterpret_cast<void (*)()>(beginEx))(nullptr, 0, probeRoutineEx, layout, 0, &id)));
    if (thread) kernel32::WaitForSingleObject(thread.get(), INFINITE);
}

struct LibraryRelease {
    void operator()(HMODULE library) const { kernel32::FreeLibrary(library); }
};

}  // namespace

uint32_t resolveThreadRoutine(ThreadEntry* thread, ModuleEntry* modules) {
    uint32_t start = thread->startAddress();
    if (!modules) return start;
    const StackInfo* stack = thread->stackInfo();
    if (start == 0) return 0;
    if (!stack) return start;
    if (!modules->seekAddress(start) || _strnicmp(modules->name(), "MSVCR", 5) != 0) return start;
    const char* path = modules->path();
    if (!path) return start;

    CrtThreadLayout layout = {false, 0, 0, 0};
    {
        std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease> library(
            kernel32::LoadLibraryA(path));
        if (!library) return start;
        uint32_t mine = start - modules->baseAddress() + reinterpret_cast<uint32_t>(library.get());
        probeWrappers(library.get(), mine, &layout);
    }
    if (!layout.found) return start;

    LazyHandle process(kernel32::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                             thread->processId()));
    if (!process) return start;
    uint32_t routine = 0;
    if (!readTargetValue(process.get(), stack->stackTop - layout.stackDistance, &routine))
        return start;
    if (layout.kind == 1 && !readTargetValue(process.get(), routine + layout.blockOffset, &routine))
        return start;
    return routine;
}
