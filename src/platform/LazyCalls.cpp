#include "platform/LazyCalls.h"

#include "platform/LazyFallbacks.h"

// Each slot starts at its binder; see LazyCallTable.h.
#define LAZY_SLOT(TABLE, NAME, FALLBACK)                 \
    const LazyEntry NAME##Entry{TABLE, #NAME, FALLBACK}; \
    decltype(NAME) NAME = LazyBinder<decltype(NAME), &NAME, &NAME##Entry>::call

namespace advapi32 {
LazyCallTable table("ADVAPI32.DLL");
LAZY_SLOT(table, GetTokenInformation, getTokenInformationFallback);
LAZY_SLOT(table, OpenThreadToken, openThreadTokenFallback);
LAZY_SLOT(table, OpenProcessToken, openProcessTokenFallback);
LAZY_SLOT(table, OpenSCManagerA, openSCManagerFallback);
LAZY_SLOT(table, AdjustTokenPrivileges, nullptr);
LAZY_SLOT(table, CloseServiceHandle, nullptr);
LAZY_SLOT(table, ControlService, nullptr);
LAZY_SLOT(table, CreateServiceA, nullptr);
LAZY_SLOT(table, CreateServiceW, nullptr);
LAZY_SLOT(table, DeleteService, nullptr);
LAZY_SLOT(table, EnumServicesStatusA, nullptr);
LAZY_SLOT(table, EnumServicesStatusW, nullptr);
LAZY_SLOT(table, LookupPrivilegeValueA, nullptr);
LAZY_SLOT(table, OpenServiceA, nullptr);
LAZY_SLOT(table, OpenServiceW, nullptr);
LAZY_SLOT(table, StartServiceA, nullptr);
LAZY_SLOT(table, StartServiceW, nullptr);
}  // namespace advapi32

namespace kernel32 {
LazyCallTable table("KERNEL32.DLL");
LAZY_SLOT(table, CreateToolhelp32Snapshot, createToolhelpSnapshotFallback);
LAZY_SLOT(table, OpenThread, openThreadFallback);
LAZY_SLOT(table, Heap32First, nullptr);
LAZY_SLOT(table, Heap32ListFirst, nullptr);
LAZY_SLOT(table, Heap32ListNext, nullptr);
LAZY_SLOT(table, Heap32Next, nullptr);
LAZY_SLOT(table, Module32First, nullptr);
LAZY_SLOT(table, Module32Next, nullptr);
LAZY_SLOT(table, Process32First, nullptr);
LAZY_SLOT(table, Process32Next, nullptr);
LAZY_SLOT(table, Thread32First, nullptr);
LAZY_SLOT(table, Thread32Next, nullptr);
LAZY_SLOT(table, CloseHandle, nullptr);
LAZY_SLOT(table, CreateFileA, nullptr);
LAZY_SLOT(table, CreateFileMappingA, nullptr);
LAZY_SLOT(table, CreateFileMappingW, nullptr);
LAZY_SLOT(table, CreateFileW, nullptr);
LAZY_SLOT(table, DeviceIoControl, nullptr);
LAZY_SLOT(table, EnterCriticalSection, nullptr);
LAZY_SLOT(table, FindResourceA, nullptr);
LAZY_SLOT(table, FindResourceW, nullptr);
LAZY_SLOT(table, FreeLibrary, nullptr);
LAZY_SLOT(table, FreeResource, nullptr);
LAZY_SLOT(table, GetCurrentProcess, nullptr);
LAZY_SLOT(table, GetCurrentProcessId, nullptr);
LAZY_SLOT(table, GetCurrentThread, nullptr);
LAZY_SLOT(table, GetCurrentThreadId, nullptr);
LAZY_SLOT(table, GetLastError, nullptr);
LAZY_SLOT(table, GetModuleHandleA, nullptr);
LAZY_SLOT(table, GetModuleHandleW, nullptr);
LAZY_SLOT(table, GetTempFileNameA, nullptr);
LAZY_SLOT(table, GetTempFileNameW, nullptr);
LAZY_SLOT(table, GetTempPathA, nullptr);
LAZY_SLOT(table, GetTempPathW, nullptr);
LAZY_SLOT(table, GetThreadContext, nullptr);
LAZY_SLOT(table, GetThreadSelectorEntry, nullptr);
LAZY_SLOT(table, GetVersionExA, nullptr);
LAZY_SLOT(table, GetVersionExW, nullptr);
LAZY_SLOT(table, InitializeCriticalSection, nullptr);
LAZY_SLOT(table, LeaveCriticalSection, nullptr);
LAZY_SLOT(table, LoadLibraryA, nullptr);
LAZY_SLOT(table, LoadResource, nullptr);
LAZY_SLOT(table, LocalAlloc, nullptr);
LAZY_SLOT(table, LocalFree, nullptr);
LAZY_SLOT(table, LockResource, nullptr);
LAZY_SLOT(table, MapViewOfFile, nullptr);
LAZY_SLOT(table, OpenProcess, nullptr);
LAZY_SLOT(table, ReadFile, nullptr);
LAZY_SLOT(table, ReadProcessMemory, nullptr);
LAZY_SLOT(table, ResumeThread, nullptr);
LAZY_SLOT(table, SetLastError, nullptr);
LAZY_SLOT(table, SizeofResource, nullptr);
LAZY_SLOT(table, SuspendThread, nullptr);
LAZY_SLOT(table, TerminateProcess, nullptr);
LAZY_SLOT(table, TerminateThread, nullptr);
LAZY_SLOT(table, UnmapViewOfFile, nullptr);
LAZY_SLOT(table, VirtualQueryEx, nullptr);
LAZY_SLOT(table, WaitForSingleObject, nullptr);
LAZY_SLOT(table, WriteFile, nullptr);
LAZY_SLOT(table, WriteProcessMemory, nullptr);
}  // namespace kernel32

namespace ntdll {
LazyCallTable table("NTDLL.DLL");
LAZY_SLOT(table, NtClose, nullptr);
LAZY_SLOT(table, NtOpenProcess, nullptr);
LAZY_SLOT(table, NtOpenSection, nullptr);
LAZY_SLOT(table, NtOpenThread, nullptr);
LAZY_SLOT(table, NtQueryInformationProcess, nullptr);
LAZY_SLOT(table, NtQueryInformationThread, nullptr);
LAZY_SLOT(table, NtQuerySystemInformation, nullptr);
LAZY_SLOT(table, NtQueryVirtualMemory, nullptr);
LAZY_SLOT(table, NtReadVirtualMemory, nullptr);
LAZY_SLOT(table, NtSetSystemInformation, nullptr);
LAZY_SLOT(table, RtlNtStatusToDosError, nullptr);
}  // namespace ntdll
