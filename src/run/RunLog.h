#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/UniqueHandle.h"

constexpr size_t kLineBufferSize = 2048;

// The run's log file and report text. Every line is composed in the log's own
// buffer: `message` writes it to the log only, `report` to the log and the report.
class RunLog {
public:
    RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Creates (replaces) the log file; on failure logging stays off and the
    // report text becomes "The log file could not be created.\n".
    void open(const char* path);
    // The composed text is cut to leave room for the line end.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    void close();
    const std::string& reportText() const { return report_; }

private:
    void writeLine();

    std::unique_ptr<char[]> message_;
    std::unique_ptr<char[]> line_;
    UniqueFile file_;
    bool enabled_ = true;
    std::string report_;
};
