#include "support/Processes.h"

#include <cstdio>
#include <vector>

#include "support/LabFiles.h"

ChildProcess::~ChildProcess() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 10000);
    }
}

bool ChildProcess::start(const std::string& commandLine, const char* folder, HANDLE token,
                         HANDLE output) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    BOOL inherit = output ? TRUE : FALSE;
    PROCESS_INFORMATION info = {};
    BOOL started = token ? CreateProcessAsUserA(token, nullptr, line.data(), nullptr, nullptr,
                                                inherit, 0, nullptr, folder, &startup, &info)
                         : CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, 0,
                                          nullptr, folder, &startup, &info);
    if (!started) return false;
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
    return true;
}

bool ChildProcess::wait(DWORD milliseconds) {
    return WaitForSingleObject(process_.get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD ChildProcess::exitCode() const {
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

DWORD runProgram(const std::string& commandLine, DWORD timeoutMs, const char* folder) {
    ChildProcess child;
    if (!child.start(commandLine, folder)) return 0xFFFFFFFF;
    if (!child.wait(timeoutMs)) return 0xFFFFFFFF;
    return child.exitCode();
}

std::string remedexCommand(const std::string& arguments) {
    return "\"" + labProgram("remedex.exe") + "\" " + arguments;
}

UniqueHandle denyOnlyAdministratorsToken() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put())) return {};
    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return {};
    SID_AND_ATTRIBUTES disabled = {administrators, 0};
    UniqueHandle restricted;
    CreateRestrictedToken(token.get(), 0, 1, &disabled, 0, nullptr, 0, nullptr, restricted.put());
    FreeSid(administrators);
    return restricted;
}

namespace {

DWORD WINAPI runWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

}  // namespace

void finishWithin(DWORD timeoutMs, const char* what, const std::function<void()>& work) {
    UniqueHandle thread(
        CreateThread(nullptr, 0, runWork, const_cast<std::function<void()>*>(&work), 0, nullptr));
    if (!thread) {
        work();
        return;
    }
    if (WaitForSingleObject(thread.get(), timeoutMs) == WAIT_OBJECT_0) return;
    std::fprintf(stderr, "FAILED: %s did not end within %lu ms\n", what,
                 static_cast<unsigned long>(timeoutMs));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const std::string& value)
    : name_(name) {
    char previous[32768];
    DWORD found = GetEnvironmentVariableA(name, previous, sizeof previous);
    hadPrevious_ = found != 0 && found < sizeof previous;
    if (hadPrevious_) previous_ = previous;
    SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    SetEnvironmentVariableA(name_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr);
}
