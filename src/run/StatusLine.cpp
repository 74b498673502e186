#include "run/StatusLine.h"

#include <cstring>

#include "run/RunState.h"

namespace {
StatusSink* statusSink = nullptr;
constexpr size_t kMaxStatusLength = 260;
}  // namespace

void setStatusSink(StatusSink* sink) { statusSink = sink; }

int setStatus(const char* text) {
    if (runOptions.silentMode) return 0;
    if (strlen(text) > kMaxStatusLength) return 1;
    if (statusSink) statusSink->showStatus(text);
    return 1;
}
