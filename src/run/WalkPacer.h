#pragma once
#include <windows.h>

class RunHost;
class RunState;

// Keeps the host's window responsive during the walk by time, not per entry:
// a round of messages and the current path at most every kInterval
// milliseconds of the host's clock, and always before a step that may take
// long. Cancel is then seen within one interval of being confirmed.
class WalkPacer {
public:
    static constexpr DWORD kInterval = 50;

    // A null host: nothing is shown or handled. The path goes to the run's status line.
    WalkPacer(RunState& run, RunHost* host);

    // After every entry, folders too: shows its path and handles messages
    // when an interval has passed.
    void entryDone(const char* path);
    // Before a repair or a deletion: shows the path and handles messages now.
    void slowStepAhead(const char* path);

private:
    void respond(const char* path);

    RunState& run_;
    RunHost* host_;
    DWORD last_;
};
