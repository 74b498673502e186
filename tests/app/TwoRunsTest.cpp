// The whole removal run twice in one process (two_runs) over the same planted
// infection: files, a file held open, registry values, a viral process and the
// dropped files. Whatever the first run leaves held, in handles and in private
// memory, the second must leave the same: a run releases all it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/FileTestSupport.h"
#include "process/ProcessTestSupport.h"
#include "registry/RegistryLab.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

namespace {

const char kMstcp[] = "SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP";
const char kInternet[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char kSearch[] = "Software\\Microsoft\\Internet Explorer\\SearchURL";

// What a run removes: infected files among clean ones, the dropped files and
// the threat's registry values.
void plant(const std::string& tree) {
    CreateDirectoryA(tree.c_str(), nullptr);
    CreateDirectoryA((tree + "\\nested").c_str(), nullptr);
    CreateDirectoryA((tree + "\\nested\\deeper").c_str(), nullptr);
    ASSERT_TRUE(writeInfected(tree + "\\g1.bin", 27584, plainFilePattern(), 27072));
    ASSERT_TRUE(writeInfected(tree + "\\nested\\g3.exe", 1000, plainBodyPattern(), 1));
    ASSERT_TRUE(writeInfected(tree + "\\nested\\deeper\\g3.dat", 2000, plainBodyPattern(), 100));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeFile(tree + "\\nested\\clean" + std::to_string(i) + ".txt", "clean"));
    for (const char* name : {"o.reg", "o2.reg", "o.vbs"})
        ASSERT_TRUE(writeFile(windowsFile(name), "dropped"));
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, kMstcp) && createKey(HKEY_CURRENT_USER, kInternet) &&
                createKey(HKEY_CURRENT_USER, kSearch));
    for (const char* name : {"NameServer", "EnableDNS", "Domain"})
        ASSERT_TRUE(writeValue(HKEY_LOCAL_MACHINE, kMstcp, name, textValue("10.6.6.6")));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, kInternet, "MigrateProxy", dwordValue(0)));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, kSearch, "@", textValue("http://search.invalid")));
}

TEST(TwoRuns, TheSecondRunHoldsWhatTheFirstHeld) {
    TempFolder folder;
    const std::string tree = folder.file("tree");
    const std::string figures = folder.file("figures.txt");
    UniqueHandle again(CreateEventA(nullptr, TRUE, FALSE, "RemedexTwoRunsAgain"));
    ASSERT_TRUE(again);
    ASSERT_NO_FATAL_FAILURE(plant(tree));
    ASSERT_TRUE(writeInfected(tree + "\\held.bin", 1000, plainBodyPattern(), 1));
    HeldFile held(tree + "\\held.bin", "read");
    ASSERT_TRUE(held.held());
    ChildProcess firstViral;
    ASSERT_TRUE(startFixture(firstViral, "sweep_target.exe", "viral", folder));

    ChildProcess runs;
    ASSERT_TRUE(runs.start("\"" + labProgram("two_runs.exe") + "\" /S /NOSILENTREBOOT /LOG=" +
                           folder.file("run.log") + " " + tree + " " + figures));
    for (int i = 0; i < 6000 && !fileExists(figures) && !runs.wait(0); ++i) Sleep(100);
    ASSERT_EQ(1u, readLines(figures).size()) << "the first run did not end";
    EXPECT_TRUE(firstViral.wait(0)) << "the first run left the viral process running";
    EXPECT_FALSE(fileExists(tree + "\\g1.bin"));
    // Both runs log the same lines: the second must write a log of its own, which
    // it cannot while the first run still holds the log open.
    EXPECT_TRUE(DeleteFileA(folder.file("run.log").c_str())) << "the first run's log is held";

    ASSERT_NO_FATAL_FAILURE(plant(tree));
    ChildProcess secondViral;
    ASSERT_TRUE(startFixture(secondViral, "sweep_target.exe", "viral", folder));
    SetEvent(again.get());
    ASSERT_TRUE(runs.wait(600000)) << "the second run did not end";
    EXPECT_EQ(0u, runs.exitCode());
    EXPECT_TRUE(secondViral.wait(0)) << "the second run left the viral process running";
    EXPECT_FALSE(fileExists(tree + "\\g1.bin"));

    std::vector<std::string> measured = readLines(figures);
    ASSERT_EQ(2u, measured.size());
    std::printf("handles and private bytes after each run: %s, %s\n", measured[0].c_str(),
                measured[1].c_str());
    // The second run's log: it did the work it was measured on.
    std::vector<std::string> log = readLines(folder.file("run.log"));
    for (const std::string& line :
         {std::string("The process \"sweep_target.exe\" is viral. It has been terminated."),
          "The tool has deleted the viral file \"" + tree + "\\g1.bin\"."})
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), line)) << line;
    unsigned long handles[2] = {};
    unsigned long privateBytes[2] = {};
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(2,
                  std::sscanf(measured[run].c_str(), "%lu %lu", &handles[run], &privateBytes[run]))
            << measured[run];
    EXPECT_EQ(handles[0], handles[1]) << "handles after each run";
    EXPECT_EQ(privateBytes[0], privateBytes[1]) << "private bytes after each run";
}

}  // namespace
