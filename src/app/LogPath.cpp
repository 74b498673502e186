#include "app/LogPath.h"

#include <windows.h>

#include <string>

#include "profile/ActiveProfile.h"

namespace {
// Both live as long as the program: the profile points at them.
std::string commandLineLogName;
char expandedLogPath[MAX_PATH];
}  // namespace

std::string expandedPath(const std::string& text) {
    char expanded[MAX_PATH];
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), expanded, MAX_PATH);
    return needed == 0 || needed > MAX_PATH ? std::string() : std::string(expanded);
}

void useRequestedLogPath(const RemovalRequest& request) {
    if (request.logGiven) {
        commandLineLogName = request.logFileName;
        setLogFileName(commandLineLogName.c_str());
    }
    // A second run in one process finds the expanded path already in place.
    const std::string name = profile().logFileName;
    DWORD needed = ExpandEnvironmentStringsA(name.c_str(), expandedLogPath, MAX_PATH);
    if (needed == 0 || needed > MAX_PATH) expandedLogPath[0] = '\0';
    setLogFileName(expandedLogPath);
}
