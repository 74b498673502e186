#include "run/WalkPacer.h"

#include "run/RunHost.h"
#include "run/StatusLine.h"

WalkPacer::WalkPacer(RunHost* host) : host_(host), last_(host ? host->tickCount() : 0) {}

void WalkPacer::respond(const char* path) {
    setStatus(path);
    host_->keepResponsive();
    last_ = host_->tickCount();
}

// Unsigned difference: right across the tick count's wrap after 49.7 days.
void WalkPacer::entryDone(const char* path) {
    if (host_ && host_->tickCount() - last_ >= kInterval) respond(path);
}

void WalkPacer::slowStepAhead(const char* path) {
    if (host_) respond(path);
}
