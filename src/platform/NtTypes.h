#pragma once
#include <windows.h>

#include <cstdint>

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

// What NtQueryInformationProcess answers for class 0 (basic information).
struct NtProcessBasicInformation {
    LONG exitStatus;
    uint32_t environmentBlock;
    uint32_t affinityMask;
    LONG basePriority;
    uint32_t processId;
    uint32_t parentProcessId;
};

struct NtClientId {
    HANDLE uniqueProcess;
    HANDLE uniqueThread;
};

constexpr NTSTATUS_T kStatusInfoLengthMismatch = static_cast<NTSTATUS_T>(0xC0000004);
