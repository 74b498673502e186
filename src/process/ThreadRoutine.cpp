#include <process.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/EntryLookup.h"
#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"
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

// A probe started through _beginthread: it reports when its layout is written,
// and then waits at a gate before it ends.
struct GatedProbe {
    CrtThreadLayout layout;
    UniqueHandle probed;
    UniqueHandle mayEnd;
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

void __cdecl probeRoutine(void* argument) {
    GatedProbe* probe = static_cast<GatedProbe*>(argument);
    probeOwnStack(reinterpret_cast<uint32_t>(&probeRoutine), __builtin_frame_address(0),
                  &probe->layout);
    SetEvent(probe->probed.get());
    kernel32::WaitForSingleObject(probe->mayEnd.get(), INFINITE);
}

unsigned __stdcall probeRoutineEx(void* layout) {
    probeOwnStack(reinterpret_cast<uint32_t>(&probeRoutineEx), __builtin_frame_address(0),
                  static_cast<CrtThreadLayout*>(layout));
    return 0;
}

template <typename Fn>
bool codeHolds(Fn routine, uint32_t value) {
    const uint8_t* code = reinterpret_cast<const uint8_t*>(routine);
    for (uint32_t i = 0; i < kScannedCodeBytes; ++i) {
        uint32_t held;
        std::memcpy(&held, code + i, sizeof(held));
        if (held == value) return true;
    }
    return false;
}

// Starts a probe through _beginthread and waits for its end. The wrapper closes
// the handle it returned when the thread ends, and the value may then name
// another object at once; so the probe may end only once this thread holds a
// handle of its own to it. False when that handle could not be made: the probe
// then ends unwatched and keeps its block, and the library must stay loaded.
bool probeThroughBeginThread(BeginThread begin, CrtThreadLayout* layout) {
    std::unique_ptr<GatedProbe> probe(new (std::nothrow) GatedProbe{
        *layout, UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr))});
    if (!probe || !probe->probed || !probe->mayEnd) return true;
    uintptr_t started = begin(probeRoutine, 0, probe.get());
    if (started == static_cast<uintptr_t>(-1) || started == 0) return true;
    // The probe waits at its gate, so the value still names it.
    UniqueHandle own;
    DuplicateHandle(kernel32::GetCurrentProcess(), reinterpret_cast<HANDLE>(started),
                    kernel32::GetCurrentProcess(), own.put(), SYNCHRONIZE, FALSE, 0);
    if (!own) {
        kernel32::WaitForSingleObject(probe->probed.get(), INFINITE);
        *layout = probe->layout;
        SetEvent(probe->mayEnd.get());
        probe.release();
        return false;
    }
    SetEvent(probe->mayEnd.get());
    kernel32::WaitForSingleObject(own.get(), INFINITE);
    *layout = probe->layout;
    return true;
}

// Starts a probe through the library's wrapper whose code refers to `mine`.
// False when the library must stay loaded (a probe may still run its code).
bool probeWrappers(HMODULE library, uint32_t mine, CrtThreadLayout* layout) {
    BeginThread begin;
    if (!lookUp(library, "_beginthread", begin)) return true;
    if (codeHolds(begin, mine)) return probeThroughBeginThread(begin, layout);
    BeginThreadEx beginEx;
    if (!lookUp(library, "_beginthreadex", beginEx) || !codeHolds(beginEx, mine)) return true;
    unsigned id = 0;
    LazyHandle thread(
        reinterpret_cast<HANDLE>(beginEx(nullptr, 0, probeRoutineEx, layout, 0, &id)));
    if (thread) kernel32::WaitForSingleObject(thread.get(), INFINITE);
    return true;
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
        if (!probeWrappers(library.get(), mine, &layout)) library.release();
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
