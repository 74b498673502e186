#include "app/NetworkHardening.h"
#include "app/PasswordConfirmation.h"
#include "app/RebootCall.h"
#include "app/RemovalDialog.h"
#include "app/Report.h"
#include "app/SystemRestore.h"
#include "app/VersionCaption.h"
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
#include "ui/AppMessageBox.h"

namespace {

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

}  // namespace

void RemovalDialog::RemovalRun() {
    UpdateData(true);
    if (runInProgress) return;
    runInProgress = 1;
    {
        RunBuffers buffers;

        setStatus("creating log file");
        openLog(profile().logFileName);

        setStatus("identifying platforms");
        identifyPlatform();

        setStatus("checking system restore");
        bool restoreWarningAccepted = false;
        bool cancelled = false;
        if (restoreCheckApplies() && systemRestoreState() == RestoreState::Enabled) {
            if (ui::appMessageBox(kRestoreWarning, MB_OKCANCEL) == IDCANCEL)
                cancelled = true;
            else
                restoreWarningAccepted = true;
        }

        if (!cancelled) {
            setStatus("verifying privileges");
            UINT finalIcon = MB_ICONWARNING;
            if (verifyPrivileges(profile())) {
                if (!confirmSharePasswords(
                        {rwPassword, rwPasswordGiven != 0, roPassword, roPasswordGiven != 0},
                        hwnd())) {
                    // The dialog stays open and Start can be used again.
                    runInProgress = 0;
                    closeLog();
                    return;
                }
                remediate();
                finalIcon = reportFindings(restoreWarningAccepted);
            } else {
                runEnding.rightsMissing = true;
            }
            finishReport(finalIcon);
            runEnding.reported = true;
        }
        // Also on the paths that never reach the network step.
        forgetSharePasswords();
        runEnding.rebootStarted = offerReboot();
        closeLog();
    }
    OnOK();
}

void RemovalDialog::forgetSharePasswords() {
    rwPassword.clear();
    roPassword.clear();
}

void RemovalDialog::remediate() {
    removeViralServices(1);
    sweepViralProcesses();
    removeViralServices(2);
    if (fixRegistry == 1) {
        runDnsValueFixes();
        runProxyValueFixes();
        runSearchValueFixes();
        runRegistryDataFixes();
    }
    if (!runOptions.noFileScan) {
        scanDrives(WalkSettings{excludeGiven, excludePath.c_str(), scanMappedDrives, hwnd()});
        removeDroppedFiles();
    }
}

UINT RemovalDialog::reportFindings(bool restoreWarningAccepted) {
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
    facts.sharesSecuring = fixShares != 0 || deleteAdminShares != 0;
    if (runCounters.threatFound)
        hardenNetwork({fixShares, deleteAdminShares, rwPassword.c_str(), roPassword.c_str()},
                      facts);
    // The network step was their last use; the report boxes may stay up long.
    forgetSharePasswords();
    return reportOutcome(facts);
}

void RemovalDialog::finishReport(UINT finalIcon) {
    const ThreatProfile& threat = profile();
    if (runOptions.silentMode) {
        logMessage("The tool was executed in silent mode.\r\n");
    } else {
        ui::systemMessageBox(reportText().c_str(), versionCaption().c_str(),
                             MB_OK | (runCounters.scanCancelled ? MB_ICONWARNING : finalIcon));
    }

    if (restoreCheckApplies() && systemRestoreState() == RestoreState::Disabled)
        ui::appMessageBox(kRestoreReminder, MB_ICONINFORMATION | MB_OK);

    if (runOptions.noFileScan) logMessage("No files were scanned by the tool.");

    bool vulnerabilityConfigured = threat.vulnerableFile && threat.vulnerableBelow != 0;
    bool vulnerable = false;
    if (vulnerabilityConfigured && threat.closingNote) {
        if (runOptions.noVulnCheck)
            logMessage("The vulnerability assessment has been skipped.");
        else
            vulnerable = checkVulnerability();
    }
    if (threat.closingNote && traceSum(runCounters) != 0 &&
        ((!runOptions.silentMode && !vulnerabilityConfigured) ||
         (vulnerabilityConfigured && vulnerable)))
        showClosingNote();
}

bool RemovalDialog::offerReboot() {
    if (!runCounters.rebootNeeded) return false;
    setStatus("confirming system reboot");
    bool rebootNow;
    if (runOptions.silentMode)
        rebootNow = !noSilentReboot;
    else
        rebootNow = ui::appMessageBox(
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
