#pragma once
#include <windows.h>

// Picks the substitute for a KERNEL32 without OpenThread: the NT 4 routine over
// NtOpenThread, the Windows 95/98 routine over the kernel's handle table, or
// the not-implemented routine (last error 120, null handle).
FARPROC chooseOpenThreadRoutine();

// Routines a test may call directly (the Windows 95/98 one is in Win9xOpenThread.h).
HANDLE WINAPI openThreadNotImplemented(DWORD access, BOOL inherit, DWORD threadId);
HANDLE WINAPI openThreadNt4(DWORD access, BOOL inherit, DWORD threadId);
