#pragma once

// Where progress texts go: the run host's status line, if it has one.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const char* text) = 0;
};

void setStatusSink(StatusSink* sink);

// Shows a progress text in the status line; a text longer than 260 characters
// is not shown.
void setStatus(const char* text);
