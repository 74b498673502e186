#pragma once
#include <windows.h>

#include <type_traits>

// Survives a processor fault in code the program does not own (an outside
// library) or in memory it does not trust (undocumented kernel structures).
//
// The guard puts a frame-based handler on the thread's FS:[0] chain, which
// every supported Windows (95 to 2003) walks; GCC has no __try and Windows 95
// has no vectored handlers. When a structured exception reaches the guard (an
// access violation, an illegal instruction, a division by zero, a stack
// overflow, or an exception the callee raised and did not handle), the frames
// between the fault and the guard are unwound the system's way (their own
// handlers run), the guard's frame is taken off the chain, and the guarded call
// ends with a failure. After a stack overflow the stack's guard page is set
// again, so that a second overflow is caught as well.
//
// C++ exceptions are not faults: with DWARF unwinding they never pass through
// the structured-exception chain. One thrown inside the guarded call leaves the
// guard untouched by it, the guard's frame is taken off the chain on the way
// out, and the exception reaches the caller's handler unchanged.
//
// A fault skips every C++ destructor between the fault and the guard: the
// guarded call must not own resources of its own across the faulting code.

using GuardedCall = void (*)(void* context);

// Runs call(context). True when it returned; false when a structured exception
// ended it, whose code then goes to *faultCode (when given; 0 when it returned).
bool runGuarded(GuardedCall call, void* context, DWORD* faultCode = nullptr);

// Sets the guard page at the bottom of the calling thread's stack again after
// a stack overflow used it up, so that the next overflow is caught too; does
// nothing while a guard page is in place. runGuarded calls it after an overflow.
void restoreStackGuard();

// Runs work() and answers its result, or `onFault` when a structured exception
// ended it.
template <typename Result, typename Work>
Result guardedOr(Result onFault, Work&& work) {
    struct Call {
        std::remove_reference_t<Work>* work;
        Result result;
    } call{&work, onFault};
    GuardedCall run = [](void* context) {
        Call* c = static_cast<Call*>(context);
        c->result = (*c->work)();
    };
    return runGuarded(run, &call) ? call.result : onFault;
}
