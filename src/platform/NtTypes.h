#pragma once
#include <windows.h>

// The few native-interface records the program passes to NTDLL.
using NTSTATUS_T = LONG;

struct NtObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    void* objectName;
    ULONG attributes;
    void* securityDescriptor;
    void* securityQualityOfService;
};

struct NtClientId {
    HANDLE uniqueProcess;
    HANDLE uniqueThread;
};

constexpr NTSTATUS_T kStatusInfoLengthMismatch = static_cast<NTSTATUS_T>(0xC0000004);
