#include "support/LogCapture.h"

LogCapture::LogCapture() { openLog(folder_.file("capture.log").c_str()); }

LogCapture::~LogCapture() { closeLog(); }

std::vector<std::string> LogCapture::lines() {
    flushLog();
    return readLines(folder_.file("capture.log"));
}

std::string LogCapture::report() const { return reportText(); }
