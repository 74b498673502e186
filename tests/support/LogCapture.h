#pragma once
#include <string>
#include <vector>

#include "profile/ActiveProfile.h"
#include "run/RunLog.h"
#include "support/LabFiles.h"

// Gives a test what a run gives remediation code: the run's buffers and an
// open log file, which the test reads back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The log lines written so far (the file is flushed first).
    std::vector<std::string> lines();
    // The report text since the capture began (opening the log starts it afresh).
    std::string report() const;

private:
    TempFolder folder_;
    RunBuffers buffers_;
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
