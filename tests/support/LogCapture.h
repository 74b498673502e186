#pragma once
#include <string>
#include <vector>

#include "profile/ActiveProfile.h"
#include "run/RunState.h"
#include "support/LabFiles.h"

// Gives a test what a run gives remediation code: a fresh run state whose log
// file is open, which the test reads back.
class LogCapture {
public:
    // Progress texts go to `status` when one is given.
    explicit LogCapture(StatusSink* status = nullptr);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The log lines written so far (the file is flushed first).
    std::vector<std::string> lines();
    // The report text since the capture began (opening the log starts it afresh).
    std::string report() const;
    // The run's state, to hand to the code under test.
    RunState& run() { return run_; }
    const RunCounters& counters() const { return run_.counters; }

private:
    TempFolder folder_;
    RunState run_;
};

// Binds a copy of the Drevok profile, which the test may change, for its lifetime.
class ScopedProfile {
public:
    ScopedProfile() : profile_(drevokProfile) { bindProfile(&profile_); }
    ~ScopedProfile() { bindProfile(nullptr); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
    ThreatProfile* operator->() { return &profile_; }
    ThreatProfile& get() { return profile_; }

private:
    ThreatProfile profile_;
};
