// The Windows ME System Restore warning and reminder, read from the boxes of a
// real run (restore_run: the product's run with the check switched on).
#include <gtest/gtest.h>

#include <string>

#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/Windows.h"

namespace {

const char kWarning[] =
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

const char kReminder[] =
    "The tool has detected that you are running Windows ME\nand the System Restore option is "
    "currently disabled.\n\nTo enable the System Restore option:\n - Press Ok to exit the "
    "removal tool.\n - Close all programs.\n - Right-click My Computer on the Windows desktop, "
    "and then click Properties.\n - Click the Performance tab -> File System -> Troubleshooting "
    "tab.\n - Uncheck Disable System Restore, click OK, and then click Close.\n - Click Yes to "
    "restart.";

const char kRestoreKey[] = "SYSTEM\\CurrentControlSet\\Services\\VxD\\VxDMon";
const DWORD kBoxWait = kPatience;

// The run counts one file it could not delete, so its report has an outcome.
const char kAcceptedAdvice[] = "are strongly advised to disable the System Restore option.";
const char kSafeModeAdvice[] = "Please boot into Safe mode and run this tool again.";

BOOL CALLBACK findIcon(HWND child, LPARAM found) {
    char name[16] = {};
    GetClassNameA(child, name, sizeof(name));
    if (lstrcmpiA(name, "Static") == 0 &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether the box shows an icon.
bool showsIcon(HWND box) {
    bool found = false;
    EnumChildWindows(box, findIcon, reinterpret_cast<LPARAM>(&found));
    return found;
}

void setRestoreValue(const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRestoreKey, 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    if (value)
        RegSetValueExA(key, "SystemRestore", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
    else
        RegDeleteValueA(key, "SystemRestore");
    RegCloseKey(key);
}

// A run of restore_run in a folder of its own, whose message boxes the test reads.
class RestoreRun : public testing::Test {
protected:
    void start() {
        ASSERT_TRUE(run.start("\"" + labProgram("restore_run.exe") + "\" /START /NOFILESCAN",
                              folder.path().c_str()));
    }
    // The next message box of the run (a box other than `previous`).
    HWND nextBox(HWND previous = nullptr) {
        return waitForWindow(
            run.id(),
            [previous](HWND window) {
                return window != previous && isMessageBox(window) && IsWindowVisible(window);
            },
            kBoxWait);
    }
    // Answers the box and waits until it is gone.
    void answer(HWND box, int button) {
        pressButton(box, button);
        for (DWORD i = 0; i < kPatience / 50 && IsWindow(box); ++i) Sleep(50);
        ASSERT_FALSE(IsWindow(box));
    }
    // The run ends by itself: no further box waits for an answer.
    void expectEnd() { EXPECT_TRUE(run.wait(kPatience)) << "the run is waiting on another window"; }

    TempFolder folder;
    ChildProcess run;
};

TEST_F(RestoreRun, EnabledRestoreWarnsAndCancelEndsWithoutReport) {
    setRestoreValue("YES");
    start();
    HWND warning = nextBox();
    ASSERT_NE(nullptr, warning);
    EXPECT_EQ(kWarning, messageBoxText(warning));
    EXPECT_EQ("restore_run", windowText(warning));
    EXPECT_NE(nullptr, GetDlgItem(warning, IDOK));
    EXPECT_NE(nullptr, GetDlgItem(warning, IDCANCEL));
    EXPECT_FALSE(showsIcon(warning));
    answer(warning, IDCANCEL);
    expectEnd();
    // The log was created before the warning and holds nothing: no remediation, no report.
    EXPECT_TRUE(fileExists(folder.file("Tarvolin.log")));
    EXPECT_EQ("", readFile(folder.file("Tarvolin.log")));
}

TEST_F(RestoreRun, EnabledRestoreWarnsAndOkGoesOnWithTheAcceptedAdvice) {
    setRestoreValue("Y");
    start();
    HWND warning = nextBox();
    ASSERT_NE(nullptr, warning);
    EXPECT_EQ(kWarning, messageBoxText(warning));
    answer(warning, IDOK);

    HWND report = nextBox(warning);
    ASSERT_NE(nullptr, report);
    std::string text = messageBoxText(report);
    EXPECT_NE(std::string::npos, text.find(kAcceptedAdvice)) << text;
    EXPECT_EQ(std::string::npos, text.find(kSafeModeAdvice)) << text;
    answer(report, IDOK);
    expectEnd();  // no reminder when the option is enabled
}

TEST_F(RestoreRun, DisabledRestoreRemindsAfterTheReport) {
    setRestoreValue("NO");
    start();
    HWND report = nextBox();
    ASSERT_NE(nullptr, report);
    std::string text = messageBoxText(report);
    EXPECT_NE(std::string::npos, text.find(kSafeModeAdvice)) << text;
    EXPECT_EQ(std::string::npos, text.find(kAcceptedAdvice)) << text;
    answer(report, IDOK);

    HWND reminder = nextBox(report);
    ASSERT_NE(nullptr, reminder);
    EXPECT_EQ(kReminder, messageBoxText(reminder));
    EXPECT_EQ("restore_run", windowText(reminder));
    EXPECT_EQ(nullptr, GetDlgItem(reminder, IDCANCEL));
    EXPECT_TRUE(showsIcon(reminder));
    answer(reminder, IDOK);
    expectEnd();
}

TEST_F(RestoreRun, AMissingValueShowsNeitherMessage) {
    setRestoreValue(nullptr);
    start();
    HWND report = nextBox();
    ASSERT_NE(nullptr, report);
    std::string text = messageBoxText(report);
    EXPECT_NE(std::string::npos, text.find(kSafeModeAdvice)) << text;
    answer(report, IDOK);
    expectEnd();
}

}  // namespace
