#include "support/LogCapture.h"

LogCapture::LogCapture(StatusSink* status) : run_(status) {
    run_.log.open(folder_.file("capture.log").c_str());
}

LogCapture::~LogCapture() { run_.log.close(); }

std::vector<std::string> LogCapture::lines() {
    run_.log.flush();
    return readLines(folder_.file("capture.log"));
}

std::string LogCapture::report() const { return run_.log.reportText(); }
