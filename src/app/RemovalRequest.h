#pragma once
#include <string>

#include "platform/SecretText.h"

struct ThreatProfile;

// What the administrator asked of this start: the command line over the
// profile's defaults, read once; the dialog's controls change it before a run.
// The passwords live only here, in their wiped buffers: the request is moved,
// never copied.
struct RemovalRequest {
    bool silent = false;
    bool noFileScan = false;
    bool noVulnCheck = false;
    bool fixRegistry = false;
    bool fixShares = false;
    bool deleteAdminShares = false;
    bool scanMappedDrives = false;
    bool noSilentReboot = false;
    std::string excludePath;
    bool excludeGiven = false;
    SecretText rwPassword;
    bool rwPasswordGiven = false;  // from the command line: no confirmation asked
    SecretText roPassword;
    bool roPasswordGiven = false;
    std::string logFileName;
    bool logGiven = false;
    bool helpRequested = false;
    bool startRequested = false;
    bool resultCodeRequested = false;  // /RESULTCODE: the exit code tells the outcome
    bool detectOnly = false;           // /DETECTONLY: examine everything, change nothing
    // /QUARANTINE=: each original goes there before the run changes it; empty: none.
    std::string quarantineFolder;
    // /RESTORE=: a run of its own that puts that quarantine's items back.
    std::string restoreFolder;
    // /ITEM=: the restore puts back only this item file of the manifest; empty: all.
    std::string restoreItem;
};

// The profile's defaults; a switch counts as on only when the profile says exactly 1.
RemovalRequest defaultRequest(const ThreatProfile& threat);

// The process's own command line over the active profile's defaults.
RemovalRequest readRequest();
