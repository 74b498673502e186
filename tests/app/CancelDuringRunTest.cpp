#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/Windows.h"

namespace {

const char kCaption[] = "Morvanta Trojan.Drevok Remedex 1.0.0";
const char kQuestion[] =
    "It is important to scan all the files. Are you sure you want to cancel the scanning "
    "procedure?";
constexpr DWORD kWait = 120000;

HWND waitForQuestion(DWORD processId) {
    return waitForWindow(
        processId,
        [](HWND w) {
            return IsWindowVisible(w) && isMessageBox(w) && messageBoxText(w) == kQuestion;
        },
        kWait);
}

int visibleQuestions(DWORD processId) {
    return countWindows(processId, [](HWND w) {
        return IsWindowVisible(w) && isMessageBox(w) && messageBoxText(w) == kQuestion;
    });
}

// Both Cancel commands are posted before the walk starts, so the walk's own
// message dispatch delivers them; the second is posted right after the first
// answer, while the walk still has the whole drive (and the extra files) ahead.
TEST(CancelDuringRun, NoGoesOnYesStopsTheWalkAndReportsTheCancellation) {
    TempFolder folder;
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(writeFile(folder.file("padding" + std::to_string(i) + ".txt"), ""));
    ChildProcess child;
    ASSERT_TRUE(child.start(remedexCommand("/START"), folder.path().c_str()));
    HWND main = waitForDialog(child.id(), kCaption, kWait);
    ASSERT_NE(nullptr, main);

    // Twice quickly: one confirmation only.
    pressButton(main, IDCANCEL);
    pressButton(main, IDCANCEL);
    HWND question = waitForQuestion(child.id());
    ASSERT_NE(nullptr, question) << "Cancel during the run must ask";
    EXPECT_EQ(kCaption, windowText(question));
    Sleep(2000);
    EXPECT_EQ(1, visibleQuestions(child.id()));
    pressButton(question, IDNO);
    while (IsWindow(question) && IsWindowVisible(question)) Sleep(50);

    pressButton(main, IDCANCEL);
    question = waitForQuestion(child.id());
    ASSERT_NE(nullptr, question);
    pressButton(question, IDYES);
    while (IsWindow(question)) Sleep(50);

    HWND report = waitForWindow(
        child.id(),
        [](HWND w) {
            return IsWindowVisible(w) && isMessageBox(w) && windowText(w) == kCaption &&
                   !messageBoxText(w).empty() && messageBoxText(w) != kQuestion;
        },
        kWait);
    ASSERT_NE(nullptr, report) << "the final report box did not appear";
    EXPECT_EQ(
        "Trojan.Drevok has not been found on your computer, but the scan\n"
        "was cancelled before it finished. The virus may still be present on the machine.\n",
        messageBoxText(report));
    pressButton(report, IDOK);
    ASSERT_TRUE(child.wait(kWait));

    std::vector<std::string> log = readLines(folder.file("Tarvolin.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "The scanning procedure was cancelled."));
    EXPECT_EQ("was cancelled before it finished. The virus may still be present on the machine.",
              log.back());
}

}  // namespace
