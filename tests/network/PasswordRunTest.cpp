// The share-password confirmation in interactive runs of network_run.exe,
// whose passwords that did not come from the command line are set through
// its environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/res/resource.h"
#include "network/NetworkLab.h"
#include "platform/PlatformInfo.h"
#include "support/LabFiles.h"
#include "support/Windows.h"

namespace {

const char kCaption[] = "Morvanta Trojan.Drevok Remedex 1.0.0";
const char kReadWritePrompt[] = "&Reenter Read/Write Password:";
const char kReadOnlyPrompt[] = "&Reenter Read-Only Password:";
constexpr DWORD kWait = 120000;

HWND waitForPrompt(const ChildProcess& child) {
    return waitForDialog(child.id(), "Share Password", kWait);
}

// Waits for the next prompt, checks it, types the text, presses the button and
// waits for the prompt to go; false when no prompt came.
bool answerPrompt(const ChildProcess& child, const char* expectedPrompt, const char* text,
                  int button) {
    HWND prompt = waitForPrompt(child);
    if (!prompt) return false;
    EXPECT_EQ(expectedPrompt, windowText(GetDlgItem(prompt, IDC_PROMPT)));
    SetDlgItemTextA(prompt, IDC_PASSWORD, text);
    pressButton(prompt, button);
    while (IsWindow(prompt)) Sleep(50);
    return true;
}

// A box with a text of its own: the main dialog's banner would pass for a box's text.
bool isBox(HWND w) { return IsWindowVisible(w) && isMessageBox(w) && !messageBoxText(w).empty(); }

HWND waitForReport(const ChildProcess& child, DWORD timeout) {
    return waitForWindow(
        child.id(), [](HWND w) { return isBox(w) && windowText(w) == kCaption; }, timeout);
}

// A run whose two share passwords, "rwpass" and "ropass", did not come from the
// command line. The confirmation does not depend on the family: NT prefix only.
class BothPasswordsRun : public testing::Test {
protected:
    void SetUp() override {
        if (!runningOnNT()) GTEST_SKIP() << "does not depend on the family; run on the NT prefix";
    }

    NetworkLab lab;
    ScopedEnvironmentVariable rw{"NETWORK_RUN_RWPWD", "rwpass"};
    ScopedEnvironmentVariable ro{"NETWORK_RUN_ROPWD", "ropass"};
    ChildProcess child;
};

TEST_F(BothPasswordsRun, CancelAtTheReadOnlyPromptEndsTheRunAndStartWorksAgain) {
    ASSERT_TRUE(lab.start(child, ""));
    HWND main = waitForDialog(child.id(), kCaption, kWait);
    ASSERT_NE(nullptr, main);

    pressButton(main, IDC_START);
    ASSERT_TRUE(answerPrompt(child, kReadWritePrompt, "rwpass", IDOK));
    ASSERT_TRUE(answerPrompt(child, kReadOnlyPrompt, "", IDCANCEL));

    EXPECT_EQ(nullptr, waitForReport(child, 15000)) << "the run must end without a report";
    EXPECT_TRUE(IsWindowVisible(main)) << "the main dialog stays open";
    EXPECT_TRUE(fileExists(lab.file("dropped.bin"))) << "no remediation";
    EXPECT_TRUE(fileExists(lab.file("Tarvolin.log"))) << "the run opened its log";
    EXPECT_TRUE(readLines(lab.file("Tarvolin.log")).empty()) << "and wrote nothing to it";

    pressButton(main, IDC_START);
    ASSERT_TRUE(answerPrompt(child, kReadWritePrompt, "rwpass", IDOK)) << "Start must work again";
    ASSERT_TRUE(answerPrompt(child, kReadOnlyPrompt, "ropass", IDOK));

    HWND report = waitForReport(child, kWait);
    ASSERT_NE(nullptr, report);
    EXPECT_EQ(0u, messageBoxText(report).find("Trojan.Drevok has been successfully removed"));
    pressButton(report, IDOK);
    EXPECT_TRUE(child.wait(kWait));
    EXPECT_FALSE(fileExists(lab.file("dropped.bin")));
}

TEST_F(BothPasswordsRun, APasswordFromTheCommandLineIsNeverAskedFor) {
    ASSERT_TRUE(lab.start(child, "/ROPWD=other /START"));
    ASSERT_TRUE(answerPrompt(child, kReadWritePrompt, "rwpass", IDOK));

    HWND next = waitForWindow(
        child.id(),
        [](HWND w) {
            return isBox(w) || (IsWindowVisible(w) && windowText(w) == "Share Password");
        },
        kWait);
    ASSERT_NE(nullptr, next);
    EXPECT_TRUE(isBox(next)) << "asked again: " << windowText(GetDlgItem(next, IDC_PROMPT));
    pressButton(next, IDOK);
    EXPECT_TRUE(child.wait(kWait));
}

// The command line is upper-cased before it is read, so only passwords that
// reach the run otherwise, typed again in the dialog, show the share step's own
// upper-casing of each of the two.
TEST(PasswordRun95, ConfirmedPasswordsReachThe95FormUpperCasedAndCut) {
    if (runningOnNT()) GTEST_SKIP() << "share passwords are the 95 family's";
    NetworkLab lab;
    lab.addShare9x("DOCS", "", "");
    ScopedEnvironmentVariable rw("NETWORK_RUN_RWPWD", "lowerpass123");
    ScopedEnvironmentVariable ro("NETWORK_RUN_ROPWD", "reader");
    ChildProcess child;
    ASSERT_TRUE(lab.start(child, "/START"));

    ASSERT_TRUE(answerPrompt(child, kReadWritePrompt, "lowerpass123", IDOK));
    ASSERT_TRUE(answerPrompt(child, kReadOnlyPrompt, "reader", IDOK));
    HWND report = waitForReport(child, kWait);
    ASSERT_NE(nullptr, report);
    pressButton(report, IDOK);
    EXPECT_TRUE(child.wait(kWait));
    EXPECT_EQ("LOWERPAS", lab.shareValue("DOCS", "rw"));
    EXPECT_EQ("READER", lab.shareValue("DOCS", "ro"));
}

}  // namespace
