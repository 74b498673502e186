// The command-line parser over any line: no fault, and every value it takes is
// a blank-free piece of the upper-cased line's first 255 characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CommandLine.h"
#include "platform/AnsiText.h"

namespace {

void expectPieceOf(const std::string& line, const std::string& value) {
    if (value.find(' ') != std::string::npos || line.find(value) == std::string::npos)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A command line is a C string.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(line.find('\0') == std::string::npos ? line.size() : line.find('\0'));
    std::string examined = line.substr(0, 255);
    upperCaseAnsi(&examined[0], examined.size());
    for (bool allowDeleteAdmin : {false, true}) {
        RemovalRequest settings;
        parseCommandLine(line.c_str(), allowDeleteAdmin, settings);
        for (const std::string& value :
             {settings.logFileName, settings.excludePath, std::string(settings.rwPassword.c_str()),
              std::string(settings.roPassword.c_str())})
            expectPieceOf(examined, value);
        if (settings.deleteAdminShares && !allowDeleteAdmin) __builtin_trap();
    }
    return 0;
}
