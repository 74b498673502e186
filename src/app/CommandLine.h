#pragma once
#include <string>

#include "platform/SecretText.h"

// What the command line sets. The caller fills it with the current values
// (profile defaults); parseCommandLine changes only what the options name.
struct CommandLineSettings {
    int silentMode = 0;
    int noFileScan = 0;
    int noVulnCheck = 0;
    int fixRegistry = 0;
    int fixShares = 0;
    int deleteAdminShares = 0;
    int scanMappedDrives = 0;
    int noSilentReboot = 0;
    std::string excludePath;
    int excludeGiven = 0;
    SecretText rwPassword;
    int rwPasswordGiven = 0;
    SecretText roPassword;
    int roPasswordGiven = 0;
    std::string logFileName;
    bool logGiven = false;
    bool helpRequested = false;
    bool startRequested = false;
    bool resultCodeRequested = false;  // /RESULTCODE: the exit code tells the outcome
};

// Parses the whole process command line (program path first). The line is
// upper-cased first, blanks are the only separators, and only its first 255
// characters are examined. The copy it reads them from is wiped before it
// returns, as it holds the passwords.
void parseCommandLine(const char* commandLine, bool allowDeleteAdminShares,
                      CommandLineSettings& settings);
