#include "run/WalkPacer.h"

#include "run/RunHost.h"
#include "run/RunState.h"

WalkPacer::WalkPacer(RunState& run, RunHost* host)
    : run_(run), host_(host), last_(host ? host->tickCount() : 0) {}

void WalkPacer::respond(const char* path) {
    run_.setStatus(path);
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
