#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include "platform/LazyCallTable.h"
#include "platform/NtTypes.h"

// The three lazily bound call tables. Call an entry exactly like the platform
// routine of that name: advapi32::OpenSCManagerA(nullptr, nullptr, access).

namespace advapi32 {
extern LazyCallTable table;
extern decltype(&::GetTokenInformation) GetTokenInformation;
extern decltype(&::OpenThreadToken) OpenThreadToken;
extern decltype(&::OpenProcessToken) OpenProcessToken;
extern decltype(&::OpenSCManagerA) OpenSCManagerA;
extern decltype(&::AdjustTokenPrivileges) AdjustTokenPrivileges;
extern decltype(&::CloseServiceHandle) CloseServiceHandle;
extern decltype(&::ControlService) ControlService;
extern decltype(&::CreateServiceA) CreateServiceA;
extern decltype(&::CreateServiceW) CreateServiceW;
extern decltype(&::DeleteService) DeleteService;
extern decltype(&::EnumServicesStatusA) EnumServicesStatusA;
extern decltype(&::EnumServicesStatusW) EnumServicesStatusW;
extern decltype(&::LookupPrivilegeValueA) LookupPrivilegeValueA;
extern decltype(&::OpenServiceA) OpenServiceA;
extern decltype(&::OpenServiceW) OpenServiceW;
extern decltype(&::StartServiceA) StartServiceA;
extern decltype(&::StartServiceW) StartServiceW;
}  // namespace advapi32

namespace kernel32 {
extern LazyCallTable table;
extern decltype(&::CreateToolhelp32Snapshot) CreateToolhelp32Snapshot;
extern decltype(&::OpenThread) OpenThread;
extern decltype(&::Heap32First) Heap32First;
extern decltype(&::Heap32ListFirst) Heap32ListFirst;
extern decltype(&::Heap32ListNext) Heap32ListNext;
extern decltype(&::Heap32Next) Heap32Next;
extern decltype(&::Module32First) Module32First;
extern decltype(&::Module32Next) Module32Next;
extern decltype(&::Process32First) Process32First;
extern decltype(&::Process32Next) Process32Next;
extern decltype(&::Thread32First) Thread32First;
extern decltype(&::Thread32Next) Thread32Next;
extern decltype(&::CloseHandle) CloseHandle;
extern decltype(&::CreateFileA) CreateFileA;
extern decltype(&::CreateFileMappingA) CreateFileMappingA;
extern decltype(&::CreateFileMappingW) CreateFileMappingW;
extern decltype(&::CreateFileW) CreateFileW;
extern decltype(&::DeviceIoControl) DeviceIoControl;
extern decltype(&::EnterCriticalSection) EnterCriticalSection;
extern decltype(&::FindResourceA) FindResourceA;
extern decltype(&::FindResourceW) FindResourceW;
extern decltype(&::FreeLibrary) FreeLibrary;
extern decltype(&::FreeResource) FreeResource;
extern decltype(&::GetCurrentProcess) GetCurrentProcess;
extern decltype(&::GetCurrentProcessId) GetCurrentProcessId;
extern decltype(&::GetCurrentThread) GetCurrentThread;
extern decltype(&::GetCurrentThreadId) GetCurrentThreadId;
extern decltype(&::GetLastError) GetLastError;
extern decltype(&::GetModuleHandleA) GetModuleHandleA;
extern decltype(&::GetModuleHandleW) GetModuleHandleW;
extern decltype(&::GetTempFileNameA) GetTempFileNameA;
extern decltype(&::GetTempFileNameW) GetTempFileNameW;
extern decltype(&::GetTempPathA) GetTempPathA;
extern decltype(&::GetTempPathW) GetTempPathW;
extern decltype(&::GetThreadContext) GetThreadContext;
extern decltype(&::GetThreadSelectorEntry) GetThreadSelectorEntry;
extern decltype(&::GetVersionExA) GetVersionExA;
extern decltype(&::GetVersionExW) GetVersionExW;
extern decltype(&::InitializeCriticalSection) InitializeCriticalSection;
extern decltype(&::LeaveCriticalSection) LeaveCriticalSection;
extern decltype(&::LoadLibraryA) LoadLibraryA;
extern decltype(&::LoadResource) LoadResource;
extern decltype(&::LocalAlloc) LocalAlloc;
extern decltype(&::LocalFree) LocalFree;
extern decltype(&::LockResource) LockResource;
extern decltype(&::MapViewOfFile) MapViewOfFile;
extern decltype(&::OpenProcess) OpenProcess;
extern decltype(&::ReadFile) ReadFile;
extern decltype(&::ReadProcessMemory) ReadProcessMemory;
extern decltype(&::ResumeThread) ResumeThread;
extern decltype(&::SetLastError) SetLastError;
extern decltype(&::SizeofResource) SizeofResource;
extern decltype(&::SuspendThread) SuspendThread;
extern decltype(&::TerminateProcess) TerminateProcess;
extern decltype(&::TerminateThread) TerminateThread;
extern decltype(&::UnmapViewOfFile) UnmapViewOfFile;
extern decltype(&::VirtualQueryEx) VirtualQueryEx;
extern decltype(&::WaitForSingleObject) WaitForSingleObject;
extern decltype(&::WriteFile) WriteFile;
extern decltype(&::WriteProcessMemory) WriteProcessMemory;
}  // namespace kernel32

namespace ntdll {
extern LazyCallTable table;
extern NTSTATUS_T(WINAPI* NtClose)(HANDLE);
extern NTSTATUS_T(WINAPI* NtOpenProcess)(PHANDLE, ACCESS_MASK, NtObjectAttributes*, NtClientId*);
extern NTSTATUS_T(WINAPI* NtOpenSection)(PHANDLE, ACCESS_MASK, NtObjectAttributes*);
extern NTSTATUS_T(WINAPI* NtOpenThread)(PHANDLE, ACCESS_MASK, NtObjectAttributes*, NtClientId*);
extern NTSTATUS_T(WINAPI* NtQueryInformationProcess)(HANDLE, ULONG, PVOID, ULONG, PULONG);
extern NTSTATUS_T(WINAPI* NtQueryInformationThread)(HANDLE, ULONG, PVOID, ULONG, PULONG);
extern NTSTATUS_T(WINAPI* NtQuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
extern NTSTATUS_T(WINAPI* NtQueryVirtualMemory)(HANDLE, PVOID, ULONG, PVOID, SIZE_T, PSIZE_T);
extern NTSTATUS_T(WINAPI* NtReadVirtualMemory)(HANDLE, PVOID, PVOID, SIZE_T, PSIZE_T);
extern NTSTATUS_T(WINAPI* NtSetSystemInformation)(ULONG, PVOID, ULONG);
extern ULONG(WINAPI* RtlNtStatusToDosError)(NTSTATUS_T);
}  // namespace ntdll
