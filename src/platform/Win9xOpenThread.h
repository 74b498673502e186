#pragma once
#include <windows.h>

#include <cstdint>

#include "platform/Win9xHandleTable.h"

// OpenThread for Windows 95 and 98, whose KERNEL32 lacks it: the thread and
// process identifiers there are kernel object addresses XORed with the
// kernel's obfuscator, so the routine decodes them and adds a handle-table
// entry itself.
namespace win9x {

struct OpenThreadState {
    TableReallocation reallocate;
    DWORD obfuscator;
    CRITICAL_SECTION section;
};

// The address of the export at `index` of a loaded image's export address
// table (base + its RVA); 0 when the headers do not lead there, or it is empty
// or lies outside the image.
uintptr_t exportAddressAt(const uint8_t* image, DWORD index);

// Finds the reallocation routine and the obfuscator and sets up the lock, once
// per process. False when the kernel does not offer what the routine needs,
// also when the thread block's process slot holds an NT environment block
// (an NT kernel reporting a 95-family version). Reads memory that may fault:
// call it under the fault guard.
bool prepareOpenThread();

// The state prepareOpenThread set up.
const OpenThreadState& preparedState();

// The routine over a given state (the lock in it must be initialised). A fault
// in the kernel's objects answers like the not-implemented routine: null, last
// error 120.
HANDLE openThreadWith(OpenThreadState& state, DWORD access, BOOL inherit, DWORD threadId);

// The routine over the prepared state.
HANDLE WINAPI openThread(DWORD access, BOOL inherit, DWORD threadId);

}  // namespace win9x
