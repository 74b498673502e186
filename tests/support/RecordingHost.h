#pragma once
#include <functional>
#include <string>
#include <vector>

#include "run/RunHost.h"

// A run host without a window: it records what it is shown and asked, answers
// questions with `answer`, and runs on a clock the test sets or lets run.
class RecordingHost : public RunHost {
public:
    void showStatus(const char* text) override { statuses.push_back(text); }
    int ask(const char* text, UINT type) override {
        questions.push_back(text);
        return answer(text, type);
    }
    void showReport(const char* text, UINT) override {
        reports.push_back(text);
        if (onReport) onReport();
    }
    void keepResponsive() override {
        ++rounds;
        if (onRound) onRound();
    }
    HWND owner() const override { return nullptr; }
    DWORD tickCount() const override {
        DWORD reading = now;
        now += stepPerReading;
        return reading;
    }

    std::vector<std::string> statuses;
    std::vector<std::string> questions;
    std::vector<std::string> reports;
    int rounds = 0;
    mutable DWORD now = 0;
    DWORD stepPerReading = 0;  // time that passes between two readings of the clock
    std::function<int(const char*, UINT)> answer = [](const char*, UINT) { return IDOK; };
    std::function<void()> onRound;
    std::function<void()> onReport;  // called once the report is recorded
};
