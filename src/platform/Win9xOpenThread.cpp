#include "platform/Win9xOpenThread.h"

#include <cstring>

#include "platform/FaultGuard.h"
#include "platform/LazyCalls.h"

namespace win9x {
namespace {

// KERNEL32's table-reallocation routine sits at this index of its export table.
constexpr DWORD kReallocationExportIndex = 8;
// The thread information block's doubleword that holds the current process's
// kernel object on Windows 95/98.
constexpr DWORD kProcessObjectSlot = 0x30;

OpenThreadState state = {};
bool prepared = false;

// A doubleword of the calling thread's information block (the FS segment).
DWORD threadBlockDword(DWORD offset) {
    DWORD value;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
}

// True when the NT native query names `slot` as this process's environment
// block: an NT kernel that answers with a 95-family version (as Wine does under
// its 95-family settings). The process object the routine edits is not there,
// and the kernel's fault handling may hand out made-up data instead of a fault.
// Windows 95 and 98 lack the query.
bool isNtEnvironmentBlock(DWORD slot) {
    try {
        NtProcessBasicInformation basic = {};
        return ntdll::NtQueryInformationProcess(kernel32::GetCurrentProcess(), 0, &basic,
                                                sizeof(basic), nullptr) == 0 &&
               basic.environmentBlock == slot;
    } catch (_dynamic_dll_exception* missing) {
        delete missing;
        return false;
    }
}

uint8_t* objectAt(DWORD address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

}  // namespace

uintptr_t exportAddressAt(const uint8_t* image, DWORD index) {
    if (image[0] != 'M' || image[1] != 'Z') return 0;
    const uint8_t* pe = image + readDword(image + 0x3C);
    if (std::memcmp(pe, "PE\0\0", 4) != 0) return 0;
    DWORD exportDirectory = readDword(pe + 0x78);
    if (exportDirectory == 0) return 0;
    const uint8_t* exports = image + exportDirectory;
    if (readDword(exports + 0x14) <= index) return 0;  // number of functions
    DWORD rva = readDword(image + readDword(exports + 0x1C) + 4 * index);
    // The routine is the image's own code: an address outside it is refused.
    if (rva == 0 || rva >= readDword(pe + 0x50)) return 0;  // size of the image
    return reinterpret_cast<uintptr_t>(image) + rva;
}

bool prepareOpenThread() {
    if (prepared) return true;
    const uint8_t* kernel =
        reinterpret_cast<const uint8_t*>(kernel32::GetModuleHandleA("KERNEL32.DLL"));
    if (!kernel) return false;
    uintptr_t reallocation = exportAddressAt(kernel, kReallocationExportIndex);
    if (reallocation == 0) return false;
    DWORD processObject = threadBlockDword(kProcessObjectSlot);
    if (isNtEnvironmentBlock(processObject)) return false;
    state.reallocate = reinterpret_cast<TableReallocation>(reallocation);
    state.obfuscator = kernel32::GetCurrentProcessId() ^ processObject;
    kernel32::InitializeCriticalSection(&state.section);
    prepared = true;
    return true;
}

const OpenThreadState& preparedState() { return state; }

HANDLE openThreadWith(OpenThreadState& with, DWORD access, BOOL inherit, DWORD threadId) {
    uint8_t* threadObject = objectAt(threadId ^ with.obfuscator);
    uint8_t* processObject = objectAt(kernel32::GetCurrentProcessId() ^ with.obfuscator);
    DWORD accessWord = handleAccessWord(access, inherit);
    kernel32::EnterCriticalSection(&with.section);
    // The objects are the kernel's, found through undocumented layouts: a fault
    // there answers like the not-implemented routine, with the lock released.
    HANDLE handle = nullptr;
    bool completed = guardedOr(false, [&] {
        handle = addThreadHandle(processObject, threadObject, accessWord, with.reallocate);
        return true;
    });
    kernel32::LeaveCriticalSection(&with.section);
    if (!completed) kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return handle;
}

HANDLE WINAPI openThread(DWORD access, BOOL inherit, DWORD threadId) {
    return openThreadWith(state, access, inherit, threadId);
}

}  // namespace win9x
