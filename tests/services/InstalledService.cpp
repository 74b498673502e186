#include "InstalledService.h"

#include "support/LabFiles.h"
#include "support/Patience.h"

namespace {

constexpr DWORD kWaitMs = kPatience;

// Service manager and service handles of the test's own calls.
class ScHandle {
public:
    explicit ScHandle(SC_HANDLE h) : h_(h) {}
    ~ScHandle() {
        if (h_) CloseServiceHandle(h_);
    }
    ScHandle(const ScHandle&) = delete;
    ScHandle& operator=(const ScHandle&) = delete;
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    SC_HANDLE h_;
};

ScHandle openManager() { return ScHandle(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }

}  // namespace

InstalledService::InstalledService(const char* name, const char* displayName, const char* arguments)
    : name_(name) {
    ScHandle manager = openManager();
    if (!manager) return;
    std::string command = "\"" + labProgram("service_fixture.exe") + "\" " + arguments;
    ScHandle service(CreateServiceA(manager.get(), name, displayName, SERVICE_ALL_ACCESS,
                                    SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                    SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr,
                                    nullptr, nullptr, nullptr));
    created_ = static_cast<bool>(service);
}

InstalledService::~InstalledService() {
    ScHandle manager = openManager();
    ScHandle service(OpenServiceA(manager.get(), name_.c_str(), SERVICE_ALL_ACCESS));
    if (!service) return;
    SERVICE_STATUS_PROCESS process = {};
    DWORD needed = 0;
    if (QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                             reinterpret_cast<BYTE*>(&process), sizeof(process), &needed) &&
        process.dwProcessId != 0) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.dwProcessId);
        if (h) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, kWaitMs);
            CloseHandle(h);
        }
    }
    DeleteService(service.get());
}

DWORD InstalledService::state() {
    ScHandle manager = openManager();
    ScHandle service(OpenServiceA(manager.get(), name_.c_str(), SERVICE_QUERY_STATUS));
    SERVICE_STATUS status = {};
    if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
    return status.dwCurrentState;
}

bool InstalledService::start() {
    {
        ScHandle manager = openManager();
        ScHandle service(OpenServiceA(manager.get(), name_.c_str(), SERVICE_START));
        if (!service || !StartServiceA(service.get(), 0, nullptr)) return false;
    }
    for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
        if (state() == SERVICE_RUNNING) return true;
        Sleep(100);
    }
    return false;
}

bool InstalledService::waitStopped() {
    for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
        if (state() == SERVICE_STOPPED) return true;
        Sleep(100);
    }
    return false;
}

bool InstalledService::present() {
    ScHandle manager = openManager();
    ScHandle service(OpenServiceA(manager.get(), name_.c_str(), SERVICE_QUERY_STATUS));
    return static_cast<bool>(service);
}

bool InstalledService::waitGone() {
    for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
        ScHandle manager = openManager();
        ScHandle service(OpenServiceA(manager.get(), name_.c_str(), SERVICE_QUERY_STATUS));
        if (!service && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;
        Sleep(100);
    }
    return false;
}
