#pragma once
#include <windows.h>

// The call that restarts Windows at the end of a run: ExitWindowsEx, unless a
// test program has put a recorder of its own in its place (the lab machine must
// stay up).
extern BOOL(WINAPI* exitWindowsRoutine)(UINT flags, DWORD reason);
