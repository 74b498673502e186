#pragma once

// Where progress texts go: the main dialog's status line.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const char* text) = 0;
};

void setStatusSink(StatusSink* sink);

// Shows a progress text (at most 260 characters) in the status line. 0 in
// silent mode; 1 otherwise, also when the text is too long to be shown.
int setStatus(const char* text);
