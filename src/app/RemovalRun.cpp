#include "app/RemovalRun.h"

#include <shellapi.h>

#include "app/LogPath.h"
#include "app/NetworkHardening.h"
#include "app/PasswordConfirmation.h"
#include "app/Report.h"
#include "app/SystemRestore.h"
#include "files/DriveWalk.h"
#include "files/DroppedFiles.h"
#include "files/Vulnerability.h"
#include "platform/PlatformInfo.h"
#include "platform/Privileges.h"
#include "process/ViralSweep.h"
#include "profile/ActiveProfile.h"
#include "registry/TableRunners.h"
#include "run/RunState.h"
#include "services/ServiceRemoval.h"

namespace {

// The rights check where the profile asks for it (NT only); false when the run
// must stop, with the two rights lines reported.
bool verifyPrivileges(RunState& run, const ThreatProfile& threat) {
    if (threat.verifyAdminRights != 1) {
        if (platformInfo.isNT) enableDebugPrivilege();
        return true;
    }
    DWORD isAdmin = 0;
    checkAdministrator(&isAdmin);
    run.setStatus("verifying privileges...");
    if (!platformInfo.isNT || (enableDebugPrivilege() && isAdmin)) return true;
    run.log.report("You do not have Administrator rights to run the tool.");
    run.log.report("Please contact your Network Administrator for more information.");
    return false;
}

// Without a folder that takes items, nothing the run would change is changed.
void openQuarantine(RunState& run, const RemovalRequest& request) {
    if (request.quarantineFolder.empty()) return;
    std::string folder = expandedPath(request.quarantineFolder);
    // An expansion that does not fit is an empty folder, which cannot be made.
    if (run.quarantine.open(folder, Quarantine::kDefaultSizeLimit)) {
        run.log.message("The quarantine \"%s\" keeps each original before the run changes it.",
                        folder.c_str());
        return;
    }
    run.log.message(
        "The quarantine \"%s\" could not be used: every file and registry value the run would "
        "change is left as it was.",
        folder.empty() ? request.quarantineFolder.c_str() : folder.c_str());
}

void forgetSharePasswords(RemovalRequest& request) {
    request.rwPassword.clear();
    request.roPassword.clear();
}

void remediate(RunState& run, const RemovalRequest& request, RunHost& host) {
    removeViralServices(run, 1);
    sweepViralProcesses(run);
    removeViralServices(run, 2);
    if (request.fixRegistry) {
        runDnsValueFixes(run);
        runProxyValueFixes(run);
        runSearchValueFixes(run);
        runRegistryDataFixes(run);
    }
    if (!request.noFileScan) {
        scanDrives(run, WalkSettings{request.excludeGiven, request.excludePath.c_str(),
                                     request.scanMappedDrives, &host});
        removeDroppedFiles(run);
    }
}

// The outcome and count lines; answers the final box's icon.
UINT reportFindings(RunState& run, const RemovalRequest& request, bool restoreWarningAccepted) {
    const ThreatProfile& threat = profile();
    run.setStatus("Procedure completed.");
    if (traceSum(run.counters) != 0) run.counters.threatFound = 1;
    OutcomeFacts facts = {};
    facts.threatName = threat.threatName;
    facts.counters = run.counters;
    facts.restoreWarningAccepted = restoreWarningAccepted;
    facts.isNT = platformInfo.isNT != 0;
    facts.isNT4 = platformInfo.isNT4 != 0;
    facts.sweepThreads = threat.sweepThreads != 0;
    facts.handleServices = threat.handleServices != 0;
    facts.fixGuestAccount = threat.fixGuestAccount != 0;
    facts.sharesSecuring = request.fixShares || request.deleteAdminShares;
    if (!request.detectOnly && run.counters.threatFound)
        hardenNetwork(run,
                      {request.fixShares, request.deleteAdminShares, request.rwPassword.c_str(),
                       request.roPassword.c_str()},
                      facts);
    // Counted after the network step, whose records are items too.
    if (run.quarantine.on())
        run.log.message("The quarantine holds %u item(s) from this run.", run.quarantine.kept());
    if (request.detectOnly) return reportDetection(run, threat.threatName);
    return reportOutcome(run, facts);
}

// The final box and the closing messages.
void finishReport(RunState& run, const RemovalRequest& request, RunHost& host, UINT finalIcon) {
    const ThreatProfile& threat = profile();
    if (request.silent)
        run.log.message("The tool was executed in silent mode.\r\n");
    else
        host.showReport(run.log.reportText().c_str(),
                        MB_OK | (run.counters.scanCancelled ? MB_ICONWARNING : finalIcon));

    if (!request.detectOnly && restoreCheckApplies(request.silent) &&
        systemRestoreState() == RestoreState::Disabled)
        host.ask(kRestoreReminder, MB_ICONINFORMATION | MB_OK);

    if (request.noFileScan) run.log.message("No files were scanned by the tool.");

    bool vulnerabilityConfigured = threat.vulnerableFile && threat.vulnerableBelow != 0;
    bool vulnerable = false;
    if (vulnerabilityConfigured && threat.closingNote) {
        if (request.noVulnCheck)
            run.log.message("The vulnerability assessment has been skipped.");
        else
            vulnerable = checkVulnerability();
    }
    if (threat.closingNote && traceSum(run.counters) != 0 &&
        ((!request.silent && !vulnerabilityConfigured) || (vulnerabilityConfigured && vulnerable)))
        showClosingNote(host);
}

// True when Windows accepted the restart request.
bool offerReboot(RunState& run, const RemovalRequest& request, RunHost& host) {
    if (!run.counters.rebootNeeded) return false;
    run.setStatus("confirming system reboot");
    bool rebootNow;
    if (request.silent)
        rebootNow = !request.noSilentReboot;
    else
        rebootNow = host.ask(
                        "To clean up all remnants of the threat from your system you "
                        "must reboot. Press OK to reboot now.\n",
                        MB_ICONWARNING | MB_OKCANCEL) == IDOK;
    if (!rebootNow) {
        run.log.message("The system was not rebooted.");
        run.log.message("To clean up all remnants of the threat from your system you must reboot.");
        return false;
    }
    run.setStatus("initiating shutdown");
    run.log.message("The tool initiated a system reboot.");
    run.log.flush();
    if (platformInfo.isNT) enableShutdownPrivilege();
    return run.actions.reboot(EWX_REBOOT, 0x13);
}

}  // namespace

void (*runStarted)(RunState& run) = nullptr;

bool showClosingNote(RunHost& host) {
    if (!profile().noteDocument) {
        host.ask(profile().closingNote, MB_ICONWARNING);
        return false;
    }
    if (host.ask(profile().closingNote, MB_ICONWARNING | MB_YESNO) != IDYES) return false;
    ShellExecuteA(GetActiveWindow(), "open", profile().noteDocument, nullptr, nullptr,
                  SW_SHOWNORMAL);
    return true;
}

RunEnding runRemoval(RemovalRequest& request, RunHost& host) {
    RunEnding ending;
    RunState run(&host);
    HostedRun hosted(host, run);
    if (runStarted) runStarted(run);

    run.setStatus("creating log file");
    run.log.open(profile().logFileName);
    if (request.detectOnly) {
        run.actions.withholdChanges();
        run.log.message(
            "Detection only: the tool examines this computer and changes nothing on it.");
    }

    run.setStatus("identifying platforms");
    identifyPlatform();

    run.setStatus("checking system restore");
    bool restoreWarningAccepted = false;
    bool cancelled = false;
    // The warning is about deleting files that restore points keep: a
    // detection-only run deletes none.
    if (!request.detectOnly && restoreCheckApplies(request.silent) &&
        systemRestoreState() == RestoreState::Enabled) {
        if (host.ask(kRestoreWarning, MB_OKCANCEL) == IDCANCEL)
            cancelled = true;
        else
            restoreWarningAccepted = true;
    }

    UINT finalIcon = MB_ICONWARNING;
    if (!cancelled) {
        run.setStatus("verifying privileges");
        if (verifyPrivileges(run, profile())) {
            if (!request.detectOnly &&
                !confirmSharePasswords(run,
                                       {request.rwPassword, request.rwPasswordGiven,
                                        request.roPassword, request.roPasswordGiven},
                                       request.silent, host.owner())) {
                run.log.close();
                ending.passwordsDeclined = true;
                return ending;
            }
            // Opened only once nothing can stop the run: opening makes the
            // folder and the machine's secret.
            openQuarantine(run, request);
            remediate(run, request, host);
            finalIcon = reportFindings(run, request, restoreWarningAccepted);
        } else {
            ending.rightsMissing = true;
        }
    }
    // The network step was their last use, whether or not the run reached it;
    // the report's boxes may stay up for long.
    forgetSharePasswords(request);
    if (!cancelled) {
        finishReport(run, request, host, finalIcon);
        ending.reported = true;
    }
    ending.rebootStarted = offerReboot(run, request, host);
    run.log.close();
    ending.counters = run.counters;
    ending.detectOnly = request.detectOnly;
    return ending;
}
