#include "platform/LazyFallbacks.h"

#include "platform/LazyCalls.h"
#include "platform/OpenThreadFallback.h"

// Each substitute reports the platform's own way of saying "not supported":
// last error 120 and the routine's failure value.
namespace {

BOOL WINAPI tokenInformationNotImplemented(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD) {
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL WINAPI processTokenNotImplemented(HANDLE, DWORD, PHANDLE token) {
    if (token) *token = INVALID_HANDLE_VALUE;
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL WINAPI threadTokenNotImplemented(HANDLE, DWORD, BOOL, PHANDLE token) {
    if (token) *token = INVALID_HANDLE_VALUE;
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

SC_HANDLE WINAPI serviceManagerNotImplemented(LPCSTR, LPCSTR, DWORD) {
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
}

HANDLE WINAPI toolhelpSnapshotNotImplemented(DWORD, DWORD) {
    kernel32::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FARPROC getTokenInformationFallback() { return asFarproc(&tokenInformationNotImplemented); }
FARPROC openProcessTokenFallback() { return asFarproc(&processTokenNotImplemented); }
FARPROC openThreadTokenFallback() { return asFarproc(&threadTokenNotImplemented); }
FARPROC openSCManagerFallback() { return asFarproc(&serviceManagerNotImplemented); }
FARPROC createToolhelpSnapshotFallback() { return asFarproc(&toolhelpSnapshotNotImplemented); }
FARPROC openThreadFallback() { return chooseOpenThreadRoutine(); }
