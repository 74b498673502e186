#include <gtest/gtest.h>

#include <string>

#include "app/Report.h"
#include "profile/ActiveProfile.h"
#include "support/LogCapture.h"

namespace {

OutcomeFacts factsWith(void (*change)(RunCounters&)) {
    OutcomeFacts f = {};
    f.threatName = "Trojan.Drevok";
    f.handleServices = true;
    change(f.counters);
    return f;
}

std::string counts(unsigned scanned, unsigned deleted, unsigned repaired, unsigned processes,
                   unsigned registry) {
    return "\nHere is the report:\n\nThe total number of the scanned files: " +
           std::to_string(scanned) + "\nThe number of deleted files: " + std::to_string(deleted) +
           "\nThe number of repaired files: " + std::to_string(repaired) +
           "\nThe number of viral processes terminated: " + std::to_string(processes) +
           "\nThe number of registry entries fixed: " + std::to_string(registry) + "\n";
}

struct Case {
    const char* note;
    OutcomeFacts facts;
    UINT icon;
    std::string report;
};

TEST(Report, Outcomes) {
    const std::string kb = std::string(kKnowledgeBaseAddress) + "\n";
    const std::string manual =
        "Files that could not be repaired or deleted by this tool must be removed\n"
        "manually. Check the log file for a list of files that could not be deleted.\n"
        "If you need more information to assist you in performing any of the above tasks,\n"
        "you may search our Knowledge Base at\n" +
        kb;
    OutcomeFacts nt4 = factsWith([](RunCounters& c) {
        c.filesUndeletable = 1;
        c.filesScanned = 3;
    });
    nt4.isNT4 = true;
    nt4.isNT = true;
    OutcomeFacts restore = factsWith([](RunCounters& c) { c.filesUndeletable = 2; });
    restore.restoreWarningAccepted = true;
    OutcomeFacts services = factsWith([](RunCounters& c) {
        c.processesTerminated = 1;
        c.servicesStopped = 2;
        c.threadsTerminated = 4;
    });
    services.sweepThreads = true;
    OutcomeFacts guest = factsWith([](RunCounters& c) { c.filesDeleted = 1; });
    guest.isNT = true;
    guest.fixGuestAccount = true;
    guest.guestRemovedFromAdmins = true;
    guest.sharesSecuring = true;
    guest.sharesFound = 3;
    guest.sharesSecured = 2;

    const std::string leftAdvice =
        "Windows cannot start or run without some of the infected files or processes,\n"
        "so the tool left them in place. Clean this machine offline or after a restart,\n"
        "and replace the system files left in place from the installation media.\n";
    OutcomeFacts undeletableAndLeft = factsWith([](RunCounters& c) {
        c.filesUndeletable = 1;
        c.systemFilesLeft = 2;
    });
    undeletableAndLeft.isNT = true;

    const Case cases[] = {
        {"nothing found", factsWith([](RunCounters& c) {
             c.registryEntriesFixed = 4;
             c.filesScanned = 9;
         }),
         MB_ICONINFORMATION, "Trojan.Drevok has not been found on your computer.\n"},
        {"nothing found, cancelled", factsWith([](RunCounters& c) { c.scanCancelled = 1; }),
         MB_ICONINFORMATION,
         "Trojan.Drevok has not been found on your computer, but the scan\n"
         "was cancelled before it finished. The virus may still be present on the machine.\n"},
        {"removed", factsWith([](RunCounters& c) {
             c.filesDeleted = 2;
             c.filesScanned = 10;
             c.registryEntriesFixed = 1;
         }),
         MB_ICONERROR,
         "Trojan.Drevok has been successfully removed\nfrom your computer!\n" +
             counts(10, 2, 0, 0, 1)},
        {"pending reboot", factsWith([](RunCounters& c) {
             c.filesPendingReboot = 3;
             c.filesScanned = 5;
         }),
         MB_ICONERROR,
         "The Trojan.Drevok removal was successful.\n"
         "The system will delete 3 Trojan.Drevok files from your PC on next reboot.\n"
         "\nHere is the report:\n\n3 file(s) could not be deleted.\nThey will be deleted on next "
         "reboot.\n"
         "\nThe total number of the scanned files: 5\nThe number of deleted files: 0\n"
         "The number of repaired files: 0\nThe number of viral processes terminated: 0\n"
         "The number of registry entries fixed: 0\n"},
        {"one undeletable on NT 4.0", nt4, MB_ICONERROR,
         "The Trojan.Drevok removal was unsuccessful.\n"
         "The tool could not delete one Trojan.Drevok file from your PC.\n"
         "Please boot into VGA mode and run this tool again.\n" +
             manual + counts(3, 0, 0, 0, 0)},
        {"several undeletable after the System Restore warning", restore, MB_ICONERROR,
         "The Trojan.Drevok removal was unsuccessful.\n"
         "The tool could not delete 2 Trojan.Drevok files from your PC.\n"
         "In order to be able to delete all the infected files, you\n"
         "are strongly advised to disable the System Restore option.\n"
         "You can rerun the removal tool to see the instructions on how to do it.\n"
         "If the problem persists, please contact Technical Support.\n" +
             manual + counts(0, 0, 0, 0, 0)},
        {"a process left running", factsWith([](RunCounters& c) { c.processesLeftRunning = 1; }),
         MB_ICONERROR,
         "The Trojan.Drevok removal was unsuccessful.\n" + leftAdvice +
             "\nHere is the report:\n\nThe total number of the scanned files: 0\n"
             "The number of deleted files: 0\nThe number of repaired files: 0\n"
             "The number of viral processes terminated: 0\n"
             "The number of viral processes left running: 1\n"
             "The number of registry entries fixed: 0\n"},
        {"system files left and replaced", factsWith([](RunCounters& c) {
             c.systemFilesLeft = 1;
             c.systemFilesReplaced = 2;
             c.filesDeleted = 1;
         }),
         MB_ICONERROR,
         "The Trojan.Drevok removal was unsuccessful.\n" + leftAdvice +
             "\nHere is the report:\n\nThe total number of the scanned files: 0\n"
             "The number of deleted files: 1\nThe number of repaired files: 0\n"
             "The number of viral processes terminated: 0\n"
             "The number of infected Windows system files left in place: 1\n"
             "The number of infected Windows system files replaced by their protected copies: 2\n"
             "The number of registry entries fixed: 0\n"},
        {"system files replaced only: removed",
         factsWith([](RunCounters& c) { c.systemFilesReplaced = 1; }), MB_ICONERROR,
         "Trojan.Drevok has been successfully removed\nfrom your computer!\n"
         "\nHere is the report:\n\nThe total number of the scanned files: 0\n"
         "The number of deleted files: 0\nThe number of repaired files: 0\n"
         "The number of viral processes terminated: 0\n"
         "The number of infected Windows system files replaced by their protected copies: 1\n"
         "The number of registry entries fixed: 0\n"},
        {"undeletable files keep their own heading and advice", undeletableAndLeft, MB_ICONERROR,
         "The Trojan.Drevok removal was unsuccessful.\n"
         "The tool could not delete one Trojan.Drevok file from your PC.\n"
         "Please boot into Safe mode and run this tool again.\n" +
             manual +
             "\nHere is the report:\n\nThe total number of the scanned files: 0\n"
             "The number of deleted files: 0\nThe number of repaired files: 0\n"
             "The number of viral processes terminated: 0\n"
             "The number of infected Windows system files left in place: 2\n"
             "The number of registry entries fixed: 0\n"},
        {"threads and services", services, MB_ICONERROR,
         "Trojan.Drevok has been successfully removed\nfrom your computer!\n"
         "\nHere is the report:\n\nThe total number of the scanned files: 0\n"
         "The number of deleted files: 0\nThe number of repaired files: 0\n"
         "The number of viral processes terminated: 1\nThe number of viral threads terminated: 4\n"
         "The number of registry entries fixed: 0\nThe number of viral services terminated: 2\n"},
        {"guest account and shares", guest, MB_ICONERROR,
         "Trojan.Drevok has been successfully removed\nfrom your computer!\n" +
             counts(0, 1, 0, 0, 0) +
             "The Guest account was removed from the administrators group: YES\n"
             "The Guest account was disabled: NO\nThe number of shares found: 3\n"
             "The number of shares secured for administrator use only: 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        LogCapture capture;
        EXPECT_EQ(c.icon, reportOutcome(capture.run(), c.facts));
        EXPECT_EQ(c.report, capture.report());
    }
}

}  // namespace
