#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "support/Processes.h"

// A folder of its own, C:\lab\netrun, with a copy of network_run.exe and our
// network libraries beside it under their real names, their state
// (netstate.ini) and call journal (netcalls.log), the planted dropped file
// that makes the run find the threat, and the empty folder its walk covers.
// network_run.exe loads our "netapi32.dll" through a DLL override for that
// program name only. Keys, values, override and folder go on destruction.
class NetworkLab {
public:
    explicit NetworkLab(const char* netapiDouble = "netapi_double.dll");
    ~NetworkLab();
    NetworkLab(const NetworkLab&) = delete;
    NetworkLab& operator=(const NetworkLab&) = delete;

    // NT: a share listed in the lanmanserver Shares key that the server knows,
    // with its security (SDDL; empty: no descriptor), readable or not.
    void addShare(const std::string& name, const std::string& sddl, bool readable = true);
    // NT: a share the key lists but the server does not know.
    void listShare(const std::string& name);
    // NT: a share the server knows that no key lists (C$, D$, ...).
    void addServerShare(const std::string& name, const std::string& sddl);
    // Windows 95 family: a share with its LanMan subkey and its two passwords.
    void addShare9x(const std::string& name, const std::string& rw, const std::string& ro);
    // The server takes `count` more writes of the share, then refuses them.
    void limitWrites(const std::string& name, unsigned count);
    // The security call (AllocateAndInitializeSid, SetEntriesInAclA, ...) fails with `error`.
    void failSecurityCall(const char* call, DWORD error);
    // The Guest account: in Administrators or not, with its flags.
    void setGuest(bool member, DWORD flags);
    // Takes the planted dropped file away: the run finds nothing.
    void leaveClean();

    // Runs network_run.exe silently with the options (no reboot); the log lines.
    // What it wrote to its standard output is in standardOutput().
    std::vector<std::string> runSilently(const std::string& options);
    std::string standardOutput() const;
    // Starts network_run.exe interactively with the options, in the lab folder.
    bool start(ChildProcess& child, const std::string& options);

    bool shareExists(const std::string& name) const;
    std::string shareValue(const std::string& name, const char* key) const;
    std::string guestValue(const char* key) const;
    bool lanManKeyExists(const std::string& name) const;
    // The doubles' journal, one line per call.
    std::vector<std::string> calls() const;
    std::string file(const char* name) const;

private:
    std::vector<std::string> listedShares_;
    std::vector<std::string> lanManKeys_;
};

// The lines (of a log or the journal) that start with `start`.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& start);
// The lines of the report about shares ("The number of shares ...").
std::vector<std::string> shareLines(const std::vector<std::string>& log);
// The lines of the report about the Guest account.
std::vector<std::string> guestLines(const std::vector<std::string>& log);

// A descriptor (SDDL) in the form Wine writes it, to compare descriptors.
std::string canonicalSddl(const std::string& sddl);
// Empty when the descriptor's list has exactly one entry, allowing 0x1F01FF to
// the built-in Administrators group without inheritance; else what differs.
std::string adminOnlyMismatch(const std::string& sddl);
