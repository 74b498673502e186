// Which drives the walk visits; the lab script maps D: to G: with the types
// fixed, CD-ROM, network and removable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "support/LabFiles.h"
#include "support/LogCapture.h"

namespace {

using LabDrives = FileTest;

const char* const kDrives[] = {"D:", "E:", "F:", "G:"};

TEST_F(LabDrives, FixedDrivesAndMappedOnesOnlyWhenAsked) {
    ASSERT_EQ(UINT{DRIVE_FIXED}, GetDriveTypeA("D:\\"));
    ASSERT_EQ(UINT{DRIVE_CDROM}, GetDriveTypeA("E:\\"));
    ASSERT_EQ(UINT{DRIVE_REMOTE}, GetDriveTypeA("F:\\"));
    ASSERT_EQ(UINT{DRIVE_REMOVABLE}, GetDriveTypeA("G:\\"));
    struct Case {
        bool scanMappedDrives;
        bool walked[4];
    };
    const Case cases[] = {
        {false, {true, false, false, false}},
        {true, {true, false, true, false}},
    };
    // C: is the lab itself; its name is the prefix of no other drive.
    const std::string exclude = "C:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanMappedDrives);
        for (const char* drive : kDrives)
            ASSERT_TRUE(writeInfectedSmall(std::string(drive) + "\\infected.bin"));
        LogCapture capture;
        scanDrives(capture.run(), WalkSettings{true, exclude.c_str(), c.scanMappedDrives, nullptr});
        for (int i = 0; i < 4; ++i) {
            std::string path = std::string(kDrives[i]) + "\\infected.bin";
            EXPECT_EQ(c.walked[i], !fileExists(path)) << path;
        }
        for (const char* drive : kDrives)
            DeleteFileA((std::string(drive) + "\\infected.bin").c_str());
    }
}

}  // namespace

namespace {

// The script renames C:\lab\dots\three to "..." on the Linux side, which the
// Windows calls cannot name.
TEST(LabDots, Plant) {
    CreateDirectoryA("C:\\lab\\dots", nullptr);
    CreateDirectoryA("C:\\lab\\dots\\three", nullptr);
    ASSERT_TRUE(writeInfectedSmall("C:\\lab\\dots\\three\\inside.bin"));
    ASSERT_TRUE(writeInfectedSmall("C:\\lab\\dots\\beside.bin"));
}

// The path rules fold the dots of "C:\lab\dots\...\*.*" away, so the folder is
// entered through its short name, and the infected file in it is found there.
TEST(LabDots, AThreeDotFolderIsEnteredAndTheDotEntriesAreNot) {
    const std::string shortName = shortNameOf(L"C:\\lab\\dots", L"...");
    ASSERT_FALSE(shortName.empty());
    LogCapture capture;
    scanFolder(capture.run(), WalkSettings{0, nullptr, 0, nullptr}, "C:\\lab\\dots");
    std::vector<std::string> lines = capture.lines();
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "The tool has deleted the viral file \"C:\\lab\\dots\\" + shortName + "\\inside.bin\".",
        "The tool has deleted the viral file \"C:\\lab\\dots\\beside.bin\".",
    };
    EXPECT_EQ(expected, lines);
    // "." and ".." would have walked the folder again and its parent.
    EXPECT_EQ(2u, capture.counters().filesScanned);
}

}  // namespace
