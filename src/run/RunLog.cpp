#include "run/RunLog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/UniqueHandle.h"

namespace {
std::unique_ptr<char[]> message;
std::unique_ptr<char[]> line;
UniqueFile logFile;
bool logEnabled = true;
std::string report;

// Room for the text; the line end and the terminating zero follow it.
constexpr size_t kComposeLimit = kLineBufferSize - 2;

void compose(const char* format, va_list args) {
    vsnprintf(message.get(), kComposeLimit, format, args);
}
}  // namespace

RunBuffers::RunBuffers() {
    message.reset(new char[kLineBufferSize]());
    line.reset(new char[kLineBufferSize]());
}

RunBuffers::~RunBuffers() {
    message.reset();
    line.reset();
}

char* messageBuffer() { return message.get(); }

void openLog(const char* path) {
    // A second run in one process starts its report and its log afresh.
    report.clear();
    logEnabled = true;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    logFile.reset(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!logFile) {
        logEnabled = false;
        report = "The log file could not be created.\n";
    }
}

int logLine() {
    if (!message) return 0;
    snprintf(line.get(), kLineBufferSize, "%s\r\n", message.get());
    if (!logEnabled || !logFile) return 0;
    DWORD written = 0;
    return WriteFile(logFile.get(), line.get(), static_cast<DWORD>(strlen(line.get())), &written,
                     nullptr)
               ? 1
               : 0;
}

void reportLine() {
    if (!message) return;
    logLine();
    report += message.get();
    report += "\n";
}

void flushLog() {
    if (logFile) FlushFileBuffers(logFile.get());
}

void closeLog() { logFile.reset(); }

const std::string& reportText() { return report; }

void logMessage(const char* format, ...) {
    if (!message) return;
    va_list args;
    va_start(args, format);
    compose(format, args);
    va_end(args);
    logLine();
}

void reportMessage(const char* format, ...) {
    if (!message) return;
    va_list args;
    va_start(args, format);
    compose(format, args);
    va_end(args);
    reportLine();
}
