#include <cstring>

#include "app/RemovalDialog.h"
#include "app/Report.h"
#include "app/RunLog.h"
#include "app/RunState.h"
#include "app/VersionCaption.h"
#include "files/DriveWalk.h"
#include "files/DroppedFiles.h"
#include "files/Vulnerability.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "ui/AppMessageBox.h"

namespace {

const char kRestoreKey[] = "SYSTEM\\CurrentControlSet\\Services\\VxD\\VxDMon";

const char kRestoreWarning[] =
    "The tool has detected that you are running Windows ME\nand the System Restore option is "
    "currently enabled.\n\nIf the computer is infected with the virus,\nthen it is possible that "
    "the virus could be backed up in\nthe _RESTORE folder. By default, Windows prevents System\n"
    "Restore from being modified by outside programs.\nBecause of this, any virus removal attempts "
    "made by the tool will fail.\nTo work around this, you must disable System Restore, and "
    "restart\nthe computer. To disable System Restore:\n - Press CANCEL to exit the removal "
    "tool.\n - Close all programs.\n - Right-click My Computer on the Windows desktop, and then "
    "click Properties.\n - Click the Performance tab -> File System -> Troubleshooting tab.\n - "
    "Check Disable System Restore, click OK, and then click Close.\n - Click Yes to restart.\n - "
    "Run the removal tool again.\n\nIf you still wish to run the tool with the enabled System "
    "Restore,\npress OK. The virus removal result might be unsuccessful in this case.";

const char kRestoreReminder[] =
    "The tool has detected that you are running Windows ME\nand the System Restore option is "
    "currently disabled.\n\nTo enable the System Restore option:\n - Press Ok to exit the "
    "removal tool.\n - Close all programs.\n - Right-click My Computer on the Windows desktop, "
    "and then click Properties.\n - Click the Performance tab -> File System -> Troubleshooting "
    "tab.\n - Uncheck Disable System Restore, click OK, and then click Close.\n - Click Yes to "
    "restart.";

enum class RestoreState { Unknown, Enabled, Disabled };

RestoreState systemRestoreState() {
    uint8_t value[1024] = {};
    if (!readRegistryValue(HKEY_LOCAL_MACHINE, kRestoreKey, "SystemRestore", value))
        return RestoreState::Unknown;
    return value[0] == 'Y' ? RestoreState::Enabled : RestoreState::Disabled;
}

bool restoreCheckApplies() {
    return !runOptions.silentMode && profile().checkSystemRestore == 1 && platformInfo.isWinME == 1;
}

}  // namespace

void RemovalDialog::RemovalRun() {
    UpdateData(true);
    if (runInProgress) return;
    runInProgress = 1;

    const ThreatProfile& threat = profile();
    bool restoreWarningAccepted = false;
    UINT finalIcon = MB_ICONINFORMATION;
    {
        RunBuffers buffers;

        setStatus("creating log file");
        openLog(threat.logFileName);

        setStatus("identifying platforms");
        identifyPlatform();

        setStatus("checking system restore");
        bool cancelledAtRestoreWarning = false;
        if (restoreCheckApplies() && systemRestoreState() == RestoreState::Enabled) {
            if (ui::appMessageBox(kRestoreWarning, MB_OKCANCEL) == IDCANCEL)
                cancelledAtRestoreWarning = true;
            else
                restoreWarningAccepted = true;
        }

        if (!cancelledAtRestoreWarning) {
            if (!runOptions.noFileScan) {
                scanDrives(WalkSettings{excludeGiven, excludePath.c_str(), scanMappedDrives, hwnd()});
                removeDroppedFiles();
            }

            setStatus("Procedure completed.");
            OutcomeFacts facts = {};
            facts.threatName = threat.threatName;
            if (traceSum(runCounters) != 0) runCounters.threatFound = 1;
            facts.counters = runCounters;
            facts.restoreWarningAccepted = restoreWarningAccepted;
            facts.isNT = platformInfo.isNT != 0;
            facts.isNT4 = platformInfo.isNT4 != 0;
            facts.sweepThreads = threat.sweepThreads != 0;
            facts.handleServices = threat.handleServices != 0;
            facts.fixGuestAccount = threat.fixGuestAccount != 0;
            facts.sharesSecuring = fixShares != 0 || deleteAdminShares != 0;
            finalIcon = reportOutcome(facts);

            if (runOptions.silentMode) {
                logMessage("The tool was executed in silent mode.\r\n");
            } else {
                MessageBoxA(nullptr, reportText().c_str(), versionCaption().c_str(),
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

        if (runCounters.rebootNeeded) {
            setStatus("confirming system reboot");
            bool rebootNow;
            if (runOptions.silentMode)
                rebootNow = !noSilentReboot;
            else
                rebootNow = ui::appMessageBox("To clean up all remnants of the threat from your "
                                              "system you must reboot. Press OK to reboot now.\n",
                                              MB_ICONWARNING | MB_OKCANCEL) == IDOK;
            if (rebootNow) {
                reboot();
            } else {
                logMessage("The system was not rebooted.");
                logMessage("To clean up all remnants of the threat from your system you must "
                           "reboot.");
            }
        }
        closeLog();
    }
    OnOK();
}

void RemovalDialog::reboot() {
    setStatus("initiating shutdown");
    logMessage("The tool initiated a system reboot.");
    flushLog();
    ExitWindowsEx(EWX_REBOOT, 0x13);
}
