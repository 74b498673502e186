#include "run/StatusLine.h"

#include <cstring>

namespace {
StatusSink* statusSink = nullptr;
constexpr size_t kMaxStatusLength = 260;
}  // namespace

void setStatusSink(StatusSink* sink) { statusSink = sink; }

void setStatus(const char* text) {
    if (statusSink && strlen(text) <= kMaxStatusLength) statusSink->showStatus(text);
}
