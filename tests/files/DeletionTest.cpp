#include <gtest/gtest.h>

#include <string>

#include "files/FileDeletion.h"
#include "files/FileTestSupport.h"
#include "support/LogCapture.h"

namespace {

using Deletion = FileTest;

std::string wininitPath() {
    char folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\WININIT.INI";
}

TEST_F(Deletion, AReadOnlyFileIsDeletedAtOnce) {
    LogCapture capture;
    TempFolder folder;
    std::string path = folder.file("readonly.bin");
    ASSERT_TRUE(writeFile(path, "x"));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(1, deleteWithRebootFallback(path.c_str()));
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(0u, runCounters.rebootNeeded);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Deletion, AFileInUseIsScheduledForTheNextStart) {
    LogCapture capture;
    TempFolder folder;
    std::string path = folder.file("held.bin");
    ASSERT_TRUE(writeFile(path, "x"));
    HeldFile holder(path, "none");
    ASSERT_TRUE(holder.held());
    DeleteFileA(wininitPath().c_str());

    EXPECT_EQ(-1, deleteWithRebootFallback(path.c_str()));
    EXPECT_EQ(1u, runCounters.rebootNeeded);
    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(capture.lines().empty());
    if (!platformInfo.isNT) {
        // Written exactly as the profile-string call writes a new entry.
        EXPECT_EQ("[rename]\r\nNUL=" + path + "\r\n", readFile(wininitPath()));
    }
}

TEST_F(Deletion, EachScheduledFileKeepsItsOwnEntryOnThe95Family) {
    if (platformInfo.isNT) GTEST_SKIP() << "the 95 family's schedule only";
    TempFolder folder;
    LogCapture capture;
    DeleteFileA(wininitPath().c_str());
    ASSERT_TRUE(
        writeFile(wininitPath(), "[other]\r\nkeep=1\r\n[rename]\r\nC:\\a.new=C:\\a.old\r\n"));
    std::string first = folder.file("first.bin");
    std::string second = folder.file("second.bin");
    ASSERT_TRUE(writeFile(first, "1"));
    ASSERT_TRUE(writeFile(second, "2"));
    HeldFile holdFirst(first, "none");
    HeldFile holdSecond(second, "none");
    ASSERT_TRUE(holdFirst.held() && holdSecond.held());

    EXPECT_EQ(-1, deleteWithRebootFallback(first.c_str()));
    EXPECT_EQ(-1, deleteWithRebootFallback(second.c_str()));
    std::string ini = readFile(wininitPath());
    EXPECT_NE(std::string::npos, ini.find("NUL=" + first + "\r\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("NUL=" + second + "\r\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("C:\\a.new=C:\\a.old\r\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("[other]\r\nkeep=1\r\n")) << ini;
    DeleteFileA(wininitPath().c_str());
}

TEST_F(Deletion, PathsOf260CharactersOrMoreAreRefused) {
    TempFolder folder;
    struct Case {
        size_t length;
        int result;
        bool logged;
    };
    const Case cases[] = {{259, 1, false}, {260, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        LogCapture capture;
        std::string path = folder.path() + "\\";
        path += std::string(c.length - path.size(), 'n');
        // A 260-character path cannot be created through the ANSI calls, so
        // only the refusal is visible there.
        if (c.length < MAX_PATH) {
            ASSERT_TRUE(writeFile(path, "x"));
        }
        EXPECT_EQ(c.result, deleteWithRebootFallback(path.c_str()));
        std::vector<std::string> lines = capture.lines();
        if (c.logged) {
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ("The viral file \"" + path +
                          "\" could not be deleted. You should manually delete this file.",
                      lines[0]);
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_FALSE(fileExists(path));
        }
        EXPECT_EQ(0u, runCounters.rebootNeeded);
    }
}

}  // namespace
