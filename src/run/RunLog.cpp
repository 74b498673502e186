#include "run/RunLog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Room for the text; the line end and the terminating zero follow it.
constexpr size_t kComposeLimit = kLineBufferSize - 2;
}  // namespace

RunLog::RunLog() : message_(new char[kLineBufferSize]()), line_(new char[kLineBufferSize]()) {}

void RunLog::open(const char* path) {
    report_.clear();
    enabled_ = true;
    // The log is the run's own file: an earlier read-only log is replaced.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    file_.reset(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        enabled_ = false;
        report_ = "The log file could not be created.\n";
    }
}

void RunLog::writeLine() {
    snprintf(line_.get(), kLineBufferSize, "%s\r\n", message_.get());
    if (!enabled_ || !file_) return;
    DWORD written = 0;
    WriteFile(file_.get(), line_.get(), static_cast<DWORD>(strlen(line_.get())), &written, nullptr);
}

void RunLog::message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(message_.get(), kComposeLimit, format, args);
    va_end(args);
    writeLine();
}

void RunLog::report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(message_.get(), kComposeLimit, format, args);
    va_end(args);
    writeLine();
    report_ += message_.get();
    report_ += "\n";
}

void RunLog::flush() {
    if (file_) FlushFileBuffers(file_.get());
}

void RunLog::close() { file_.reset(); }
