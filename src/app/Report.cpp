#include "app/Report.h"

#include "profile/ActiveProfile.h"
#include "run/RunLog.h"

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

void reportUndeletable(const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    reportMessage("The %s removal was unsuccessful.", f.threatName);
    if (c.filesUndeletable == 1)
        reportMessage("The tool could not delete one %s file from your PC.", f.threatName);
    else
        reportMessage("The tool could not delete %u %s files from your PC.", c.filesUndeletable,
                      f.threatName);
    if (f.restoreWarningAccepted) {
        reportMessage("In order to be able to delete all the infected files, you");
        reportMessage("are strongly advised to disable the System Restore option.");
        reportMessage("You can rerun the removal tool to see the instructions on how to do it.");
        reportMessage("If the problem persists, please contact Technical Support.");
    } else if (f.isNT4) {
        reportMessage("Please boot into VGA mode and run this tool again.");
    } else {
        reportMessage("Please boot into Safe mode and run this tool again.");
    }
    reportMessage("Files that could not be repaired or deleted by this tool must be removed");
    reportMessage("manually. Check the log file for a list of files that could not be deleted.");
    reportMessage(
        "If you need more information to assist you in performing any of the above tasks,");
    reportMessage("you may search our Knowledge Base at");
    reportMessage("%s", kKnowledgeBaseAddress);
}

bool leftInPlace(const RunCounters& c) {
    return c.systemFilesLeft != 0 || c.processesLeftRunning != 0;
}

// What a wrong verdict must never touch was left: the machine needs another way.
void reportLeftInPlace(const OutcomeFacts& f) {
    reportMessage("The %s removal was unsuccessful.", f.threatName);
    reportMessage("Windows cannot start or run without some of the infected files or processes,");
    reportMessage("so the tool left them in place. Clean this machine offline or after a restart,");
    reportMessage("and replace the system files left in place from the installation media.");
}

void reportCounts(const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    reportMessage("%s", "");
    reportMessage("Here is the report:");
    reportMessage("%s", "");
    if (c.filesPendingReboot != 0) {
        reportMessage("%u file(s) could not be deleted.", c.filesPendingReboot);
        reportMessage("They will be deleted on next reboot.");
        reportMessage("%s", "");
    }
    reportMessage("The total number of the scanned files: %u", c.filesScanned);
    reportMessage("The number of deleted files: %u", c.filesDeleted);
    reportMessage("The number of repaired files: %u", c.filesRepaired);
    reportMessage("The number of viral processes terminated: %u", c.processesTerminated);
    if (c.processesLeftRunning != 0)
        reportMessage("The number of viral processes left running: %u", c.processesLeftRunning);
    if (c.systemFilesLeft != 0)
        reportMessage("The number of infected Windows system files left in place: %u",
                      c.systemFilesLeft);
    if (c.systemFilesReplaced != 0)
        reportMessage(
            "The number of infected Windows system files replaced by their protected copies: %u",
            c.systemFilesReplaced);
    if (f.sweepThreads)
        reportMessage("The number of viral threads terminated: %u", c.threadsTerminated);
    reportMessage("The number of registry entries fixed: %u", c.registryEntriesFixed);
    if (f.handleServices) {
        if (c.servicesStopped != 0)
            reportMessage("The number of viral services terminated: %u", c.servicesStopped);
        if (c.servicesRemoved != 0)
            reportMessage("The number of viral services removed: %u", c.servicesRemoved);
    }
    if (f.isNT && f.fixGuestAccount) {
        reportMessage("The Guest account was removed from the administrators group: %s",
                      yesNo(f.guestRemovedFromAdmins));
        reportMessage("The Guest account was disabled: %s", yesNo(f.guestDisabled));
    }
    if (f.sharesSecuring) {
        reportMessage("The number of shares found: %u", f.sharesFound);
        reportMessage("The number of shares secured for administrator use only: %u",
                      f.sharesSecured);
    }
}

}  // namespace

UINT reportOutcome(const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    if (traceSum(c) == 0) {
        if (c.scanCancelled == 1) {
            reportMessage("%s has not been found on your computer, but the scan", f.threatName);
            reportMessage(
                "was cancelled before it finished. The virus may still be present on the machine.");
        } else {
            reportMessage("%s has not been found on your computer.", f.threatName);
        }
        return MB_ICONINFORMATION;
    }
    if (c.filesUndeletable != 0) {
        reportUndeletable(f);
    } else if (leftInPlace(c)) {
        reportLeftInPlace(f);
    } else if (c.filesPendingReboot != 0) {
        reportMessage("The %s removal was successful.", f.threatName);
        reportMessage("The system will delete %u %s files from your PC on next reboot.",
                      c.filesPendingReboot, f.threatName);
    } else {
        reportMessage("%s has been successfully removed", f.threatName);
        reportMessage("from your computer!");
    }
    reportCounts(f);
    return MB_ICONERROR;
}
