#pragma once
#include <windows.h>

#include <string>

// A service of the service fixture program, created by a test in the lab's real
// service control manager. Whatever happens, destruction ends its process and
// deletes it. Calls the platform directly, so a test's replacement of a
// lazily bound slot never affects it.
class InstalledService {
public:
    InstalledService(const char* name, const char* displayName, const char* arguments = "");
    ~InstalledService();
    InstalledService(const InstalledService&) = delete;
    InstalledService& operator=(const InstalledService&) = delete;

    bool created() const { return created_; }
    // Starts the service and waits until it reports running.
    bool start();
    // Waits until the service reports stopped.
    bool waitStopped();
    // True when the manager opens the service by name now.
    bool present();
    // Waits until the manager no longer knows the service (a deleted service
    // goes once its process has ended); false if it stays.
    bool waitGone();
    // The current state as the manager reports it (0 when it cannot say).
    DWORD state();

private:
    std::string name_;
    bool created_ = false;
};
