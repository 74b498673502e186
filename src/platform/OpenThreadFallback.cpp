#include "platform/OpenThreadFallback.h"

#include "platform/FaultGuard.h"
#include "platform/LazyCalls.h"
#include "platform/Win9xOpenThread.h"

HANDLE WINAPI openThreadNotImplemented(DWORD, BOOL, DWORD) {
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
}

HANDLE WINAPI openThreadNt4(DWORD access, BOOL inherit, DWORD threadId) {
    NtObjectAttributes attributes = {};
    attributes.length = sizeof(attributes);
    attributes.attributes = inherit ? 2 : 0;  // OBJ_INHERIT
    NtClientId client = {nullptr, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(threadId))};
    HANDLE thread = nullptr;
    NTSTATUS_T status = ntdll::NtOpenThread(&thread, access, &attributes, &client);
    if (status == 0) return thread;
    kernel32::SetLastError(ntdll::RtlNtStatusToDosError(status));
    return nullptr;
}

FARPROC chooseOpenThreadRoutine() {
    try {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        if (!kernel32::GetVersionExA(&version)) return asFarproc(&openThreadNotImplemented);
        if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMinorVersion < 90) {
            // The preparation reads the kernel's image and the thread block,
            // memory no documentation promises: a fault there rules it out.
            if (guardedOr(false, [] { return win9x::prepareOpenThread(); }))
                return asFarproc(&win9x::openThread);
            return asFarproc(&openThreadNotImplemented);
        }
        if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5)
            return asFarproc(&openThreadNt4);
    } catch (_dynamic_dll_exception* e) {
        delete e;
    } catch (...) {
    }
    return asFarproc(&openThreadNotImplemented);
}
