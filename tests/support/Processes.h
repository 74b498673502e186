#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "platform/UniqueHandle.h"
#include "support/Patience.h"

// A program that a test starts in the lab; ended (terminated) on destruction
// unless it has already ended.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = default;

    // Starts the command line (program path first) in `folder` (or the test's
    // own), with `token` when given (or the test's own), its standard output and
    // error going to `output` when given (an inheritable handle).
    bool start(const std::string& commandLine, const char* folder = nullptr, HANDLE token = nullptr,
               HANDLE output = nullptr);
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
DWORD runProgram(const std::string& commandLine, DWORD timeoutMs = kPatience,
                 const char* folder = nullptr);

// The test's own token with the Administrators group made deny-only (a user
// without enabled Administrators membership); empty on failure.
UniqueHandle denyOnlyAdministratorsToken();

// remedex.exe in C:\lab\bin, quoted, followed by `arguments`.
std::string remedexCommand(const std::string& arguments);

// An environment variable of the test process (and of the programs it starts)
// set for a scope; its earlier value, or its absence, comes back on destruction.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_;
};

// Runs `work` on a thread of its own and waits up to `timeoutMs` for it. Made for
// work that a fault would never let end: past the time-out the fault is reported
// on the error output and the test program ends at once with exit code 3 (the
// work may hold locks or use the caller's objects, so nothing else may run).
void finishWithin(DWORD timeoutMs, const char* what, const std::function<void()>& work);
