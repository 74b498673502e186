#pragma once
#include <cstddef>
#include <string>

// The log file and the report text. Every line is composed in the shared
// message buffer and written with logLine (log only) or reportLine (log and report).

constexpr size_t kLineBufferSize = 2048;

// Owns the message buffer and the line buffer for the duration of a run.
class RunBuffers {
public:
    RunBuffers();
    ~RunBuffers();
    RunBuffers(const RunBuffers&) = delete;
    RunBuffers& operator=(const RunBuffers&) = delete;
};

// The shared buffer, or null outside a run.
char* messageBuffer();

// Creates (replaces) the log file; on failure logging stays off for the run
// and the report text becomes "The log file could not be created.\n".
void openLog(const char* path);
int logLine();
void reportLine();
void flushLog();
void closeLog();
const std::string& reportText();

// Compose the message buffer from a format, then logLine / reportLine. Outside
// a run they do nothing. The composed text is cut to leave room for the line end.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
