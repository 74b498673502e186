#pragma once
#include <windows.h>

#include "platform/SecretText.h"

class RunState;

// The run's share passwords (not copied) and whether each came from the command line.
struct SharePasswords {
    const SecretText& readWrite;
    bool readWriteGiven;
    const SecretText& readOnly;
    bool readOnlyGiven;
};

// Before remediation, asks for each non-empty share password that did not come
// from the command line to be typed again, read/write first; a mismatch is
// shown in a box owned by `owner` and the same prompt comes back. False when a
// prompt ended other than with OK: the run must then end early. Silent runs
// never ask.
bool confirmSharePasswords(RunState& run, const SharePasswords& passwords, bool silent, HWND owner);
