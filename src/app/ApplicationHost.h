#pragma once
#include "run/RunHost.h"

// The run's questions and report in the application's message boxes, with no
// window of its own: the host of silent runs. The main dialog adds its window.
class ApplicationHost : public RunHost {
public:
    void showStatus(const char*) override {}
    int ask(const char* text, UINT type) override;
    void showReport(const char* text, UINT type) override;
    void keepResponsive() override {}
    HWND owner() const override { return nullptr; }
};
