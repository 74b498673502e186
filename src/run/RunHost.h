#pragma once
#include <windows.h>

#include "run/StatusLine.h"

class RunState;

// Whoever a run reports to and asks: the main dialog, or nobody in silent
// mode. The run itself never touches a window.
class RunHost : public StatusSink {
public:
    // A question in the application's message box; answers as MessageBoxA does.
    virtual int ask(const char* text, UINT type) = 0;
    // The report's box, captioned with the version and owned by no window.
    virtual void showReport(const char* text, UINT type) = 0;
    // Handles what waits for the window (Cancel among it); cheap when nothing does.
    virtual void keepResponsive() = 0;
    // The window that owns the run's own dialogs, or null.
    virtual HWND owner() const = 0;
    // The clock that paces keepResponsive, in milliseconds.
    virtual DWORD tickCount() const { return GetTickCount(); }

    // The run in progress, for a Cancel confirmed while it lasts; null between runs.
    RunState* run() const { return run_; }
    void attach(RunState* run) { run_ = run; }

private:
    RunState* run_ = nullptr;
};

// The host knows the run while it lasts, for a Cancel it confirms.
class HostedRun {
public:
    HostedRun(RunHost& host, RunState& run) : host_(host) { host_.attach(&run); }
    ~HostedRun() { host_.attach(nullptr); }
    HostedRun(const HostedRun&) = delete;
    HostedRun& operator=(const HostedRun&) = delete;

private:
    RunHost& host_;
};
