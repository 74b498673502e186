// The walk's engine stage through a real walk, with the stand-in engine of the
// test build's definitions archive switched on by a test profile.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "support/LogCapture.h"

namespace {

using EngineWalk = FileTest;

size_t linesWith(const std::vector<std::string>& lines, const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

TEST_F(EngineWalk, InfectedFilesAreRepairedDeletedOrScheduledAndFaultsCountAsClean) {
    clearEngineLog();
    TemporaryFolderOverride temporary;
    TempFolder tree;
    const std::string repairable = tree.file("repairable.txt");
    const std::string stubborn = tree.file("stubborn.txt");
    const std::string faultInRepair = tree.file("fault-in-repair.txt");
    const std::string held = tree.file("held.txt");
    const std::string faultInScan = tree.file("fault-in-scan.txt");
    const std::string clean = tree.file("clean.txt");
    const std::string drevok = tree.file("drevok.bin");
    ASSERT_TRUE(writeFile(repairable, "before KEVTEST-INFECTED after"));
    ASSERT_TRUE(writeFile(stubborn, "KEVTEST-INFECTED KEVTEST-NOREPAIR"));
    ASSERT_TRUE(writeFile(faultInRepair, "KEVTEST-INFECTED KEVTEST-FAULT-REPAIR"));
    ASSERT_TRUE(writeFile(held, "KEVTEST-INFECTED held"));
    ASSERT_TRUE(writeFile(faultInScan, "KEVTEST-FAULT-SCAN KEVTEST-INFECTED"));
    ASSERT_TRUE(writeFile(clean, "nothing to see"));
    ASSERT_TRUE(writeInfectedSmall(drevok));  // the signature stage still runs

    ScopedProfile profile;
    profile->useScanningEngine = 1;
    profile->scanOnlyPath = tree.path().c_str();
    LogCapture capture;
    {
        HeldFile holder(held, "read");
        ASSERT_TRUE(holder.held());
        scanDrives(WalkSettings{0, nullptr, 0, nullptr});
    }

    const std::string infected = "\" is infected with Test.Kev.A. ";
    std::vector<std::string> expected = {
        "The file \"" + repairable + infected + "The file is repaired.",
        "The file \"" + stubborn + infected +
            "The file has been deleted since it cannot be repaired.",
        "The file \"" + faultInRepair + infected +
            "The file has been deleted since it cannot be repaired.",
        "The file \"" + held + infected + "This file will be deleted by rebooting your system.",
        "The tool has deleted the viral file \"" + drevok + "\".",
    };
    std::vector<std::string> lines = capture.lines();
    std::sort(expected.begin(), expected.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(7u, runCounters.filesScanned);
    EXPECT_EQ(1u, runCounters.filesRepaired);
    EXPECT_EQ(3u, runCounters.filesDeleted);
    EXPECT_EQ(1u, runCounters.filesPendingReboot);
    EXPECT_EQ(0u, runCounters.filesUndeletable);

    EXPECT_EQ("before  after", readFile(repairable));  // cut through the callbacks
    EXPECT_FALSE(fileExists(stubborn));
    EXPECT_FALSE(fileExists(faultInRepair));
    EXPECT_FALSE(fileExists(drevok));
    EXPECT_TRUE(fileExists(held));
    EXPECT_EQ("KEVTEST-FAULT-SCAN KEVTEST-INFECTED", readFile(faultInScan));
    EXPECT_EQ("nothing to see", readFile(clean));

    // Every virus handle the engine gave out came back; the engine was
    // initialised once, closed once and unloaded; the folder is gone.
    std::vector<std::string> log = engineLog();
    EXPECT_EQ(1u, linesWith(log, "init "));
    EXPECT_EQ(linesWith(log, " virus "), linesWith(log, "free "));
    EXPECT_EQ(4u, linesWith(log, "info "));
    EXPECT_EQ(0u, linesWith(log, "misused"));
    EXPECT_EQ(0u, linesWith(log, "unexpected"));
    ASSERT_LE(2u, log.size());
    EXPECT_EQ("close engine outstanding 0", log[log.size() - 2]);
    EXPECT_EQ("unload", log.back());
    EXPECT_FALSE(folderExists(temporary.definitions()));
    clearEngineLog();
}

}  // namespace
