#include "app/Report.h"

#include "profile/ActiveProfile.h"
#include "run/RunState.h"

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

void reportUndeletable(RunState& run, const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    run.log.report("The %s removal was unsuccessful.", f.threatName);
    if (c.filesUndeletable == 1)
        run.log.report("The tool could not delete one %s file from your PC.", f.threatName);
    else
        run.log.report("The tool could not delete %u %s files from your PC.", c.filesUndeletable,
                       f.threatName);
    if (f.restoreWarningAccepted) {
        run.log.report("In order to be able to delete all the infected files, you");
        run.log.report("are strongly advised to disable the System Restore option.");
        run.log.report("You can rerun the removal tool to see the instructions on how to do it.");
        run.log.report("If the problem persists, please contact Technical Support.");
    } else if (f.isNT4) {
        run.log.report("Please boot into VGA mode and run this tool again.");
    } else {
        run.log.report("Please boot into Safe mode and run this tool again.");
    }
    run.log.report("Files that could not be repaired or deleted by this tool must be removed");
    run.log.report("manually. Check the log file for a list of files that could not be deleted.");
    run.log.report(
        "If you need more information to assist you in performing any of the above tasks,");
    run.log.report("you may search our Knowledge Base at");
    run.log.report("%s", kKnowledgeBaseAddress);
}

bool leftInPlace(const RunCounters& c) {
    return c.systemFilesLeft != 0 || c.processesLeftRunning != 0;
}

// What a wrong verdict must never touch was left: the machine needs another way.
void reportLeftInPlace(RunState& run, const OutcomeFacts& f) {
    run.log.report("The %s removal was unsuccessful.", f.threatName);
    run.log.report("Windows cannot start or run without some of the infected files or processes,");
    run.log.report(
        "so the tool left them in place. Clean this machine offline or after a restart,");
    run.log.report("and replace the system files left in place from the installation media.");
}

void reportCounts(RunState& run, const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    run.log.report("%s", "");
    run.log.report("Here is the report:");
    run.log.report("%s", "");
    if (c.filesPendingReboot != 0) {
        run.log.report("%u file(s) could not be deleted.", c.filesPendingReboot);
        run.log.report("They will be deleted on next reboot.");
        run.log.report("%s", "");
    }
    run.log.report("The total number of the scanned files: %u", c.filesScanned);
    run.log.report("The number of deleted files: %u", c.filesDeleted);
    run.log.report("The number of repaired files: %u", c.filesRepaired);
    run.log.report("The number of viral processes terminated: %u", c.processesTerminated);
    if (c.processesLeftRunning != 0)
        run.log.report("The number of viral processes left running: %u", c.processesLeftRunning);
    if (c.systemFilesLeft != 0)
        run.log.report("The number of infected Windows system files left in place: %u",
                       c.systemFilesLeft);
    if (c.systemFilesReplaced != 0)
        run.log.report(
            "The number of infected Windows system files replaced by their protected copies: %u",
            c.systemFilesReplaced);
    if (f.sweepThreads)
        run.log.report("The number of viral threads terminated: %u", c.threadsTerminated);
    run.log.report("The number of registry entries fixed: %u", c.registryEntriesFixed);
    if (f.handleServices) {
        if (c.servicesStopped != 0)
            run.log.report("The number of viral services terminated: %u", c.servicesStopped);
        if (c.servicesRemoved != 0)
            run.log.report("The number of viral services removed: %u", c.servicesRemoved);
    }
    if (f.isNT && f.fixGuestAccount) {
        run.log.report("The Guest account was removed from the administrators group: %s",
                       yesNo(f.guestRemovedFromAdmins));
        run.log.report("The Guest account was disabled: %s", yesNo(f.guestDisabled));
    }
    if (f.sharesSecuring) {
        run.log.report("The number of shares found: %u", f.sharesFound);
        run.log.report("The number of shares secured for administrator use only: %u",
                       f.sharesSecured);
    }
}

}  // namespace

UINT reportDetection(RunState& run, const char* threatName) {
    const RunCounters& c = run.counters;
    run.log.report("Detection only: here is what was found:");
    run.log.report("The number of scanned files: %u", c.filesScanned);
    run.log.report("The number of infected files found: %u", c.filesInfectedFound);
    run.log.report("The number of viral processes found: %u", c.processesFound);
    run.log.report("The number of viral threads found: %u", c.threadsFound);
    run.log.report("The number of viral services found: %u", c.servicesFound);
    run.log.report("The number of registry entries a removal run would fix: %u",
                   c.registryEntriesToFix);
    if (c.threatFound) {
        run.log.report("Detection only: %s was found on this computer. Nothing was changed.",
                       threatName);
        return MB_ICONERROR;
    }
    if (c.scanCancelled)
        run.log.report(
            "Detection only: the scan was cancelled before it finished; %s may still be present. "
            "Nothing was changed.",
            threatName);
    else
        run.log.report("Detection only: %s was not found on this computer. Nothing was changed.",
                       threatName);
    return MB_ICONINFORMATION;
}

UINT reportOutcome(RunState& run, const OutcomeFacts& f) {
    const RunCounters& c = f.counters;
    if (traceSum(c) == 0) {
        if (c.scanCancelled == 1) {
            run.log.report("%s has not been found on your computer, but the scan", f.threatName);
            run.log.report(
                "was cancelled before it finished. The virus may still be present on the machine.");
        } else {
            run.log.report("%s has not been found on your computer.", f.threatName);
        }
        return MB_ICONINFORMATION;
    }
    if (c.filesUndeletable != 0) {
        reportUndeletable(run, f);
    } else if (leftInPlace(c)) {
        reportLeftInPlace(run, f);
    } else if (c.filesPendingReboot != 0) {
        run.log.report("The %s removal was successful.", f.threatName);
        run.log.report("The system will delete %u %s files from your PC on next reboot.",
                       c.filesPendingReboot, f.threatName);
    } else {
        run.log.report("%s has been successfully removed", f.threatName);
        run.log.report("from your computer!");
    }
    reportCounts(run, f);
    return MB_ICONERROR;
}
