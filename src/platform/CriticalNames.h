#pragma once
#include <cstddef>

// What Windows cannot start, log on or keep running without, by family. Each
// name counts only in the folder given: the same name anywhere else is an
// ordinary file or program (and a favourite disguise of malware). The
// profile compiler reads these lists too, to refuse a description whose
// dropped files name one of them.

enum class CriticalFolder {
    System,   // GetSystemDirectoryA
    Windows,  // GetWindowsDirectoryA
};

struct CriticalName {
    const char* name;
    CriticalFolder folder;
};

struct CriticalNameList {
    const CriticalName* names;
    size_t count;
};

// Processes whose end stops or hangs the machine.
inline constexpr CriticalName kNtCriticalProcesses[] = {
    {"smss.exe", CriticalFolder::System},      // session manager
    {"csrss.exe", CriticalFolder::System},     // client/server runtime
    {"winlogon.exe", CriticalFolder::System},  // logon process
    {"lsass.exe", CriticalFolder::System},     // local security authority
    {"services.exe", CriticalFolder::System},  // service controller
};
inline constexpr CriticalName k9xCriticalProcesses[] = {
    {"KERNEL32.DLL", CriticalFolder::System},   // the kernel's own process
    {"MSGSRV32.EXE", CriticalFolder::System},   // the kernel's message server
    {"MPREXE.EXE", CriticalFolder::System},     // the network logon router
    {"MMTASK.TSK", CriticalFolder::System},     // the multimedia background task
    {"EXPLORER.EXE", CriticalFolder::Windows},  // the shell
};

// Files Windows needs to start and log on.
inline constexpr CriticalName kNtCriticalFiles[] = {
    {"ntoskrnl.exe", CriticalFolder::System},  // the kernel
    {"ntkrnlpa.exe", CriticalFolder::System},  // the kernel for large memory (2000, XP)
    {"hal.dll", CriticalFolder::System},       // the hardware layer under the kernel
    {"win32k.sys", CriticalFolder::System},    // the kernel part of windowing
    {"ntdll.dll", CriticalFolder::System},     // under every process
    {"smss.exe", CriticalFolder::System},
    {"csrss.exe", CriticalFolder::System},
    {"winsrv.dll", CriticalFolder::System},  // the client/server runtime's servers
    {"basesrv.dll", CriticalFolder::System},
    {"csrsrv.dll", CriticalFolder::System},
    {"winlogon.exe", CriticalFolder::System},
    {"msgina.dll", CriticalFolder::System},    // the logon dialog
    {"userinit.exe", CriticalFolder::System},  // starts the user's session
    {"lsass.exe", CriticalFolder::System},
    {"lsasrv.dll", CriticalFolder::System},  // the security authority's server
    {"services.exe", CriticalFolder::System},
    {"kernel32.dll", CriticalFolder::System},  // loaded by every program above
    {"user32.dll", CriticalFolder::System},
    {"gdi32.dll", CriticalFolder::System},
    {"advapi32.dll", CriticalFolder::System},
    {"rpcrt4.dll", CriticalFolder::System},  // the calls between those processes
};
inline constexpr CriticalName k9xCriticalFiles[] = {
    {"WIN.COM", CriticalFolder::Windows},       // starts Windows from DOS
    {"EXPLORER.EXE", CriticalFolder::Windows},  // the shell
    {"VMM32.VXD", CriticalFolder::System},      // the virtual machine manager and base drivers
    {"KRNL386.EXE", CriticalFolder::System},    // the 16-bit kernel, user and graphics
    {"USER.EXE", CriticalFolder::System},      {"GDI.EXE", CriticalFolder::System},
    {"KERNEL32.DLL", CriticalFolder::System},  // their 32-bit halves
    {"USER32.DLL", CriticalFolder::System},    {"GDI32.DLL", CriticalFolder::System},
    {"ADVAPI32.DLL", CriticalFolder::System},  // the registry
    {"MSGSRV32.EXE", CriticalFolder::System},  {"MPREXE.EXE", CriticalFolder::System},
};

template <size_t N>
constexpr CriticalNameList listOf(const CriticalName (&names)[N]) {
    return {names, N};
}
