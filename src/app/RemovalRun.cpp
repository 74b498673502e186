#include "app/RemovalRun.h"

#include <shellapi.h>

#include "app/NetworkHardening.h"
#include "app/PasswordConfirmation.h"
#include "app/RebootCall.h"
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
#include "run/RunLog.h"
#include "run/RunState.h"
#include "services/ServiceRemoval.h"

namespace {

// The host shows the run's progress for as long as the run lasts.
class StatusSinkScope {
public:
    explicit StatusSinkScope(StatusSink& sink) { setStatusSink(&sink); }
    ~StatusSinkScope() { setStatusSink(nullptr); }
    StatusSinkScope(const StatusSinkScope&) = delete;
    StatusSinkScope& operator=(const StatusSinkScope&) = delete;
};

// The rights check where the profile asks for it (NT only); false when the run
// must stop, with the two rights lines reported.
bool verifyPrivileges(const ThreatProfile& threat) {
    if (threat.verifyAdminRights != 1) {
        if (platformInfo.isNT) enableDebugPrivilege();
        return true;
    }
    DWORD isAdmin = 0;
    checkAdministrator(&isAdmin);
    setStatus("verifying privileges...");
    if (!platformInfo.isNT || (enableDebugPrivilege() && isAdmin)) return true;
    reportMessage("You do not have Administrator rights to run the tool.");
    reportMessage("Please contact your Network Administrator for more information.");
    return false;
}

void forgetSharePasswords(RemovalRequest& request) {
    request.rwPassword.clear();
    request.roPassword.clear();
}

void remediate(const RemovalRequest& request, RunHost& host) {
    removeViralServices(1);
    sweepViralProcesses();
    removeViralServices(2);
    if (request.fixRegistry) {
        runDnsValueFixes();
        runProxyValueFixes();
        runSearchValueFixes();
        runRegistryDataFixes();
    }
    if (!request.noFileScan) {
        scanDrives(WalkSettings{request.excludeGiven, request.excludePath.c_str(),
                                request.scanMappedDrives, &host});
        removeDroppedFiles();
    }
}

// The outcome and count lines; answers the final box's icon.
UINT reportFindings(RemovalRequest& request, bool restoreWarningAccepted) {
    const ThreatProfile& threat = profile();
    setStatus("Procedure completed.");
    if (traceSum(runCounters) != 0) runCounters.threatFound = 1;
    OutcomeFacts facts = {};
    facts.threatName = threat.threatName;
    facts.counters = runCounters;
    facts.restoreWarningAccepted = restoreWarningAccepted;
    facts.isNT = platformInfo.isNT != 0;
    facts.isNT4 = platformInfo.isNT4 != 0;
    facts.sweepThreads = threat.sweepThreads != 0;
    facts.handleServices = threat.handleServices != 0;
    facts.fixGuestAccount = threat.fixGuestAccount != 0;
    facts.sharesSecuring = request.fixShares || request.deleteAdminShares;
    if (runCounters.threatFound)
        hardenNetwork({request.fixShares, request.deleteAdminShares, request.rwPassword.c_str(),
                       request.roPassword.c_str()},
                      facts);
    // The network step was their last use; the report boxes may stay up long.
    forgetSharePasswords(request);
    return reportOutcome(facts);
}

// The final box and the closing messages.
void finishReport(const RemovalRequest& request, RunHost& host, UINT finalIcon) {
    const ThreatProfile& threat = profile();
    if (request.silent)
        logMessage("The tool was executed in silent mode.\r\n");
    else
        host.showReport(reportText().c_str(),
                        MB_OK | (runCounters.scanCancelled ? MB_ICONWARNING : finalIcon));

    if (restoreCheckApplies(request.silent) && systemRestoreState() == RestoreState::Disabled)
        host.ask(kRestoreReminder, MB_ICONINFORMATION | MB_OK);

    if (request.noFileScan) logMessage("No files were scanned by the tool.");

    bool vulnerabilityConfigured = threat.vulnerableFile && threat.vulnerableBelow != 0;
    bool vulnerable = false;
    if (vulnerabilityConfigured && threat.closingNote) {
        if (request.noVulnCheck)
            logMessage("The vulnerability assessment has been skipped.");
        else
            vulnerable = checkVulnerability();
    }
    if (threat.closingNote && traceSum(runCounters) != 0 &&
        ((!request.silent && !vulnerabilityConfigured) || (vulnerabilityConfigured && vulnerable)))
        showClosingNote(host);
}

// True when Windows accepted the restart request.
bool offerReboot(const RemovalRequest& request, RunHost& host) {
    if (!runCounters.rebootNeeded) return false;
    setStatus("confirming system reboot");
    bool rebootNow;
    if (request.silent)
        rebootNow = !request.noSilentReboot;
    else
        rebootNow = host.ask(
                        "To clean up all remnants of the threat from your system you "
                        "must reboot. Press OK to reboot now.\n",
                        MB_ICONWARNING | MB_OKCANCEL) == IDOK;
    if (!rebootNow) {
        logMessage("The system was not rebooted.");
        logMessage("To clean up all remnants of the threat from your system you must reboot.");
        return false;
    }
    setStatus("initiating shutdown");
    logMessage("The tool initiated a system reboot.");
    flushLog();
    if (platformInfo.isNT) enableShutdownPrivilege();
    return exitWindowsRoutine(EWX_REBOOT, 0x13) != 0;
}

}  // namespace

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
    StatusSinkScope status(host);
    RunBuffers buffers;

    setStatus("creating log file");
    openLog(profile().logFileName);

    setStatus("identifying platforms");
    identifyPlatform();

    setStatus("checking system restore");
    bool restoreWarningAccepted = false;
    bool cancelled = false;
    if (restoreCheckApplies(request.silent) && systemRestoreState() == RestoreState::Enabled) {
        if (host.ask(kRestoreWarning, MB_OKCANCEL) == IDCANCEL)
            cancelled = true;
        else
            restoreWarningAccepted = true;
    }

    if (!cancelled) {
        setStatus("verifying privileges");
        UINT finalIcon = MB_ICONWARNING;
        if (verifyPrivileges(profile())) {
            if (!confirmSharePasswords({request.rwPassword, request.rwPasswordGiven,
                                        request.roPassword, request.roPasswordGiven},
                                       request.silent, host.owner())) {
                closeLog();
                ending.passwordsDeclined = true;
                return ending;
            }
            remediate(request, host);
            finalIcon = reportFindings(request, restoreWarningAccepted);
        } else {
            ending.rightsMissing = true;
        }
        finishReport(request, host, finalIcon);
        ending.reported = true;
    }
    // Also on the paths that never reach the network step.
    forgetSharePasswords(request);
    ending.rebootStarted = offerReboot(request, host);
    closeLog();
    return ending;
}
