#pragma once

// Where progress texts go: the run host's status line, if it has one.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const char* text) = 0;
};
