#pragma once
#include <windows.h>

// Looks one entry point up in a loaded library, typed as the routine of that
// name; false, with a null routine, when the library lacks it.
template <typename Fn>
bool lookUp(HMODULE library, const char* name, Fn& routine) {
    routine = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    return routine != nullptr;
}
