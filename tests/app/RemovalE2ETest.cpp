#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LabFiles.h"
#include "support/Processes.h"
#include "support/Windows.h"

namespace {

const char kCaption[] = "Morvanta Trojan.Drevok Remedex 1.0.0";
constexpr DWORD kWindowWait = kPatience;

std::vector<std::string> cleanRunLog() {
    return {"Trojan.Drevok has not been found on your computer.",
            "The tool was executed in silent mode.", ""};
}

TEST(SilentRun, CleanMachineWritesTheNotFoundLogAndExitsWithZero) {
    TempFolder folder;
    std::string log = folder.file("run.log");
    ASSERT_EQ(0u, runProgram(remedexCommand("/SILENT /NOSILENTREBOOT /LOG=" + log)));
    EXPECT_EQ(cleanRunLog(), readLines(log));
}

TEST(SilentRun, DefaultLogGoesToTheCurrentFolderAndReplacesAnOldOne) {
    TempFolder folder;
    std::string log = folder.file("Tarvolin.log");
    ASSERT_TRUE(writeFile(log,
                          "an old log that is longer than the new one\r\n"
                          "with a second line\r\nand a third\r\nand a fourth\r\n"));
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(0u, runProgram(remedexCommand("/s"), 120000, folder.path().c_str()));
    EXPECT_EQ(cleanRunLog(), readLines(log));
}

TEST(SilentRun, LogPathExpandsTheTemporaryFolder) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string log = std::string(temp) + "REMEDEX-E2E.LOG";
    DeleteFileA(log.c_str());
    ASSERT_EQ(0u, runProgram(remedexCommand("/S /LOG=%temp%\\remedex-e2e.log")));
    EXPECT_EQ(cleanRunLog(), readLines(log));
    DeleteFileA(log.c_str());
}

// A roll-out names each machine's log after the machine.
TEST(SilentRun, LogPathExpandsTheComputerName) {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    TempFolder folder;
    ASSERT_EQ(0u, runProgram(remedexCommand("/S /LOG=" + folder.path() + "\\%computername%.log")));
    EXPECT_EQ(cleanRunLog(), readLines(folder.file(std::string(name) + ".LOG")));
}

TEST(SilentRun, WithoutFileScanTheLogEndsWithTheNote) {
    TempFolder folder;
    std::string log = folder.file("run.log");
    ASSERT_EQ(0u, runProgram(remedexCommand("/SILENT /NOFILESCAN /LOG=" + log)));
    std::vector<std::string> expected = cleanRunLog();
    expected.push_back("No files were scanned by the tool.");
    EXPECT_EQ(expected, readLines(log));
}

TEST(SilentRun, AnUncreatableLogDoesNotStopTheRun) {
    ASSERT_EQ(0u, runProgram(remedexCommand("/SILENT /LOG=C:\\no\\such\\folder\\x.log")));
    EXPECT_FALSE(fileExists("C:\\no\\such\\folder\\x.log"));
}

HWND waitForMainDialog(const ChildProcess& child) {
    return waitForDialog(child.id(), kCaption, kWindowWait);
}

TEST(Interactive, OnlyOneCopyRunsAtATime) {
    ChildProcess first;
    ASSERT_TRUE(first.start(remedexCommand("")));
    HWND main = waitForMainDialog(first);
    ASSERT_NE(nullptr, main) << "the main dialog did not appear";

    ChildProcess second;
    ASSERT_TRUE(second.start(remedexCommand("")));
    HWND box = waitForDialog(second.id(), nullptr, kWindowWait);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Only one Remedex running at a time please, exiting!", messageBoxText(box));
    EXPECT_EQ("Error", windowText(box)) << "the box has no caption of its own";
    pressButton(box, IDOK);
    ASSERT_TRUE(second.wait(kWindowWait));
    EXPECT_EQ(0u, second.exitCode());

    // Cancel before Start ends the program without a question.
    pressButton(main, IDCANCEL);
    ASSERT_TRUE(first.wait(kWindowWait));
    EXPECT_EQ(0u, first.exitCode());

    ChildProcess third;
    ASSERT_TRUE(third.start(remedexCommand("")));
    HWND again = waitForMainDialog(third);
    ASSERT_NE(nullptr, again) << "a new copy must start once the first has ended";
    pressButton(again, IDCANCEL);
    EXPECT_TRUE(third.wait(kWindowWait));
}

TEST(Interactive, HelpBoxThenStartShowsTheFinalReport) {
    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(child.start(remedexCommand("/HELP /START"), folder.path().c_str()));
    HWND help = waitForDialog(child.id(), "remedex", kWindowWait);
    ASSERT_NE(nullptr, help) << "the help box is captioned with the program's name";
    EXPECT_EQ(0u, messageBoxText(help).find(
                      "The following command-line switches are available in this tool:"));
    pressButton(help, IDOK);

    // The main dialog has the same caption; the report box is the one with a message.
    HWND report = waitForWindow(
        child.id(), [](HWND w) { return isMessageBox(w) && windowText(w) == kCaption; },
        kWindowWait);
    ASSERT_NE(nullptr, report) << "the final report box did not appear";
    EXPECT_EQ("Trojan.Drevok has not been found on your computer.\n", messageBoxText(report));
    pressButton(report, IDOK);
    ASSERT_TRUE(child.wait(kWindowWait));
    EXPECT_EQ(0u, child.exitCode());
    std::vector<std::string> expected = {"Trojan.Drevok has not been found on your computer."};
    EXPECT_EQ(expected, readLines(folder.file("Tarvolin.log")));
}

// The window says a detection-only run is one before it starts.
TEST(Interactive, ADetectionOnlyRunSaysSoInItsCaption) {
    ChildProcess child;
    ASSERT_TRUE(child.start(remedexCommand("/DETECTONLY")));
    HWND main = waitForDialog(child.id(), (std::string(kCaption) + " - detection only").c_str(),
                              kWindowWait);
    ASSERT_NE(nullptr, main) << "the detection-only caption did not appear";
    pressButton(main, IDCANCEL);
    EXPECT_TRUE(child.wait(kWindowWait));
}

TEST(Interactive, AboutShowsTheVersionCaption) {
    ChildProcess child;
    ASSERT_TRUE(child.start(remedexCommand("")));
    HWND main = waitForMainDialog(child);
    ASSERT_NE(nullptr, main);
    pressButton(main, 1002);
    HWND about = waitForDialog(child.id(), "About Remedex", kWindowWait);
    ASSERT_NE(nullptr, about);
    HWND versionLine = FindWindowExA(about, nullptr, "Static", nullptr);
    ASSERT_NE(nullptr, versionLine);
    EXPECT_EQ(kCaption, windowText(versionLine));
    pressButton(about, IDOK);
    pressButton(main, IDCANCEL);
    EXPECT_TRUE(child.wait(kWindowWait));
}

}  // namespace
