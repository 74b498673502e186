#pragma once
#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

// A program that a test starts in the lab; ended (terminated) on destruction
// unless it has already ended.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = default;

    // Starts the command line (program path first) in `folder` (or the test's own),
    // with `token` when given (else the test's own).
    bool start(const std::string& commandLine, const char* folder = nullptr,
               HANDLE token = nullptr);
    // Waits for the end; false on time-out.
    bool wait(DWORD milliseconds);
    DWORD exitCode() const;
    DWORD id() const { return id_; }
    HANDLE handle() const { return process_.get(); }

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

// Runs a command line to its end; its exit code, or 0xFFFFFFFF when it could not
// start or did not end in time.
DWORD runProgram(const std::string& commandLine, DWORD timeoutMs = 120000,
                 const char* folder = nullptr);

// remedex.exe in C:\lab\bin, quoted, followed by `arguments`.
std::string remedexCommand(const std::string& arguments);

// The test's own token with the Administrators group made deny-only (a user
// without enabled administrator rights); empty when it cannot be made.
UniqueHandle denyOnlyAdministratorsToken();
