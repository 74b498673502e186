#include "platform/FaultGuard.h"

#include <excpt.h>

#include <cstdint>

namespace {

// The guard's record on the FS:[0] chain. The system reads the first two
// fields; the rest is the guard's own, at offsets the assembly below uses.
struct FaultFrame {
    FaultFrame* previous;  // 0
    void* handler;         // 4
    DWORD resumeStack;     // 8: the invoker's stack pointer, where a fault resumes
    DWORD resumeFrame;     // 12: the invoker's frame pointer
    DWORD code;            // 16: the code of the exception that ended the call
};

FaultFrame* chainHead() {
    FaultFrame* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void setChainHead(FaultFrame* head) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

}  // namespace

extern "C" {
// Saves where a fault resumes, then calls call(context): 1 when it returned,
// 0 when the handler brought control back after a fault.
int remedexGuardedInvoke(FaultFrame* frame, GuardedCall call, void* context);
// Makes `frame` the head of the chain again, letting every frame above it run
// its unwind handler.
void remedexUnwindTo(FaultFrame* frame);
// Continues in remedexGuardedInvoke with its stack as the frame saved it.
[[noreturn]] void remedexResumeAfterFault(FaultFrame* frame);

EXCEPTION_DISPOSITION __cdecl remedexFaultHandler(EXCEPTION_RECORD* record, void* establisher,
                                                  CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    FaultFrame* frame = static_cast<FaultFrame*>(establisher);
    frame->code = record->ExceptionCode;
    remedexUnwindTo(frame);
    remedexResumeAfterFault(frame);
}
}

// The invoker keeps the callee-saved registers and the FPU control word on its
// own stack, so that resuming only needs its stack and frame pointers; its call
// frame information lets C++ exceptions unwind through it. A fault can leave
// the direction flag set and values on the FPU stack: both are cleared.
//
// RtlUnwind on Windows 95 keeps none of the registers, so its caller saves them
// all and names the return address itself (the NT family and Wine return there
// too).
__asm__(
    ".text\n"
    ".globl _remedexGuardedInvoke\n"
    "_remedexGuardedInvoke:\n"
    "    .cfi_startproc\n"
    "    pushl %ebp\n"
    "    .cfi_def_cfa_offset 8\n"
    "    .cfi_offset %ebp, -8\n"
    "    movl %esp, %ebp\n"
    "    .cfi_def_cfa_register %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    .cfi_offset %ebx, -12\n"
    "    .cfi_offset %esi, -16\n"
    "    .cfi_offset %edi, -20\n"
    "    subl $4, %esp\n"
    "    fnstcw (%esp)\n"
    "    movl 8(%ebp), %eax\n"
    "    movl %esp, 8(%eax)\n"
    "    movl %ebp, 12(%eax)\n"
    "    pushl 16(%ebp)\n"
    "    call *12(%ebp)\n"
    "    addl $4, %esp\n"
    "    movl $1, %eax\n"
    "    jmp 1f\n"
    ".Lremedex_fault_resume:\n"
    "    cld\n"
    "    fninit\n"
    "    fldcw (%esp)\n"
    "    xorl %eax, %eax\n"
    "1:  addl $4, %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    .cfi_def_cfa %esp, 4\n"
    "    ret\n"
    "    .cfi_endproc\n"
    "\n"
    ".globl _remedexResumeAfterFault\n"
    "_remedexResumeAfterFault:\n"
    "    movl 4(%esp), %eax\n"
    "    movl 12(%eax), %ebp\n"
    "    movl 8(%eax), %esp\n"
    "    jmp .Lremedex_fault_resume\n"
    "\n"
    ".globl _remedexUnwindTo\n"
    "_remedexUnwindTo:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl %ebp\n"
    "    pushl $0\n"   // return value
    "    pushl $0\n"   // exception record: RtlUnwind makes its own
    "    pushl $2f\n"  // where RtlUnwind returns
    "    pushl 8(%ebp)\n"
    "    call *__imp__RtlUnwind@16\n"
    "2:  popl %ebp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

// The lowest usable page of the stack becomes the guard again, as long as it
// lies below the caller's frame (on a platform without guard pages the call
// fails and nothing changes).
void restoreStackGuard() {
    MEMORY_BASIC_INFORMATION here = {};
    if (!VirtualQuery(&here, &here, sizeof(here))) return;
    uint8_t* const allocation = static_cast<uint8_t*>(here.AllocationBase);
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    uint8_t* lowest = allocation;
    MEMORY_BASIC_INFORMATION region = {};
    while (VirtualQuery(lowest, &region, sizeof(region)) && region.AllocationBase == allocation) {
        if (region.Protect & PAGE_GUARD) return;  // still armed
        if (region.State == MEM_COMMIT && region.Protect != PAGE_NOACCESS) break;
        lowest = static_cast<uint8_t*>(region.BaseAddress) + region.RegionSize;
    }
    if (lowest + 2 * system.dwPageSize > reinterpret_cast<uint8_t*>(&here)) return;
    DWORD previous;
    VirtualProtect(lowest, system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &previous);
}

bool runGuarded(GuardedCall call, void* context, DWORD* faultCode) {
    FaultFrame frame = {};
    frame.handler = reinterpret_cast<void*>(&remedexFaultHandler);
    frame.previous = chainHead();
    setChainHead(&frame);
    int returned;
    try {
        returned = remedexGuardedInvoke(&frame, call, context);
    } catch (...) {
        setChainHead(frame.previous);
        throw;
    }
    setChainHead(frame.previous);
    if (faultCode) *faultCode = returned ? 0 : frame.code;
    if (!returned && frame.code == STATUS_STACK_OVERFLOW) restoreStackGuard();
    return returned != 0;
}
