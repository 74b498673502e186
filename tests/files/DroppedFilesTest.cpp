#include <gtest/gtest.h>

#include <string>

#include "files/DroppedFiles.h"
#include "files/FileTestSupport.h"
#include "support/LabFiles.h"
#include "support/LogCapture.h"

namespace {

using DroppedFiles = FileTest;

std::string expand(const std::string& path) {
    char expanded[kExpandedPathRoom];
    expandFolderPrefix(path.c_str(), expanded);
    return expanded;
}

TEST_F(DroppedFiles, FolderReferencesExpand) {
    const std::string windows = windowsFolder();
    const std::string system = systemFolder();
    struct Case {
        std::string path;
        std::string expanded;
    };
    const Case cases[] = {
        {"%system%\\a.dll", system + "\\a.dll"},
        {"%SYSTEM%\\a.dll", system + "\\a.dll"},
        {"%Windir%\\o.reg", windows + "\\o.reg"},
        {"%windir%\\sub\\o2.reg", windows + "\\sub\\o2.reg"},
        {"%WINDOWS%\\o.vbs", windows + "\\o.vbs"},
        {"%windir%o.reg", "%windir%o.reg"},
        {"%windows%", "%windows%"},
        {"C:\\plain\\path.txt", "C:\\plain\\path.txt"},
        {"", ""},
        {std::string(260, 'a'), std::string(260, 'a')},
        {std::string(261, 'a'), ""},
        {"%windir%\\" + std::string(260 - windows.size() - 1, 'n'),
         windows + "\\" + std::string(260 - windows.size() - 1, 'n')},
        {"%windir%\\" + std::string(260 - windows.size(), 'n'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expanded, expand(c.path));
    }
}

UINT WINAPI driveRootFolder(LPSTR buffer, UINT size) {
    lstrcpynA(buffer, "C:\\", static_cast<int>(size));
    return 3;
}

UINT WINAPI failingFolder(LPSTR, UINT) { return 0; }

TEST_F(DroppedFiles, AWindowsFolderAtADriveRootGetsNoSecondBackslash) {
    char expanded[kExpandedPathRoom];
    expandFolderPrefix("%Windir%\\o.reg", expanded, FolderSources{failingFolder, driveRootFolder});
    EXPECT_STREQ("C:\\o.reg", expanded);
    expandFolderPrefix("%system%\\o.reg", expanded, FolderSources{failingFolder, driveRootFolder});
    EXPECT_STREQ("%system%\\o.reg", expanded);
}

class DroppedFilesInWindows : public FileTest {
protected:
    void TearDown() override {
        for (const char* name : {"o.reg", "o2.reg", "o.vbs"}) DeleteFileA(path(name).c_str());
    }
    static std::string path(const char* name) { return windowsFolder() + "\\" + name; }
};

TEST_F(DroppedFilesInWindows, ExistingFilesAreDeletedAndMissingOnesPassedOver) {
    ASSERT_TRUE(writeFile(path("o.reg"), "REGEDIT4"));
    ASSERT_TRUE(writeFile(path("o.vbs"), "' script"));
    SetFileAttributesA(path("o.vbs").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    LogCapture capture;
    removeDroppedFiles(capture.run());
    const std::vector<std::string> expected = {
        "The file \"" + path("o.reg") + "\" is infected. The file has been deleted.",
        "The file \"" + path("o.vbs") + "\" is infected. The file has been deleted.",
    };
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(2u, capture.counters().filesDeleted);
    EXPECT_FALSE(fileExists(path("o.reg")));
    EXPECT_FALSE(fileExists(path("o.vbs")));
}

TEST_F(DroppedFilesInWindows, NoDroppedFileMeansNoLineAndNoTally) {
    LogCapture capture;
    removeDroppedFiles(capture.run());
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(RunCounters{}.filesDeleted, capture.counters().filesDeleted);
    EXPECT_EQ(0u, capture.counters().filesPendingReboot + capture.counters().filesUndeletable);
}

TEST_F(DroppedFilesInWindows, APathTooLongToFormIsLoggedAndTheOthersStillRemoved) {
    LogCapture capture;
    // Under the lab's C:\windows\system32 the first name fits the expansion's
    // 260 characters but not the file calls' 259; the second does not fit at all.
    const std::string system = systemFolder() + "\\";
    const std::string fitsOnlyTheBuffer = "%system%\\" + std::string(260 - system.size(), 'f');
    const std::string tooLong = "%system%\\" + std::string(261 - system.size(), 'g');
    const std::string written = "%Windir%\\o.reg";
    const char* dropped[] = {fitsOnlyTheBuffer.c_str(), tooLong.c_str(), written.c_str(), nullptr};
    ScopedProfile profile;
    profile->droppedFiles = dropped;
    ASSERT_TRUE(writeFile(path("o.reg"), "REGEDIT4"));
    RunCounters before = capture.counters();
    removeDroppedFiles(capture.run());
    const std::vector<std::string> expected = {
        "The file \"" + fitsOnlyTheBuffer +
            "\" could not be checked: its full path is longer than 259 characters.",
        "The file \"" + tooLong +
            "\" could not be checked: its full path is longer than 259 characters.",
        "The file \"" + path("o.reg") + "\" is infected. The file has been deleted.",
    };
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(before.filesDeleted + 1, capture.counters().filesDeleted);
    EXPECT_EQ(before.filesUndeletable, capture.counters().filesUndeletable);
}

TEST_F(DroppedFilesInWindows, AFileInUseIsScheduled) {
    ASSERT_TRUE(writeFile(path("o2.reg"), "REGEDIT4"));
    LogCapture capture;
    {
        HeldFile holder(path("o2.reg"), "none");
        ASSERT_TRUE(holder.held());
        removeDroppedFiles(capture.run());
    }
    const std::vector<std::string> expected = {
        "The file \"" + path("o2.reg") +
        "\" is infected. This file will be deleted by rebooting your system."};
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(1u, capture.counters().filesPendingReboot);
    EXPECT_EQ(1u, capture.counters().rebootNeeded);
}

}  // namespace
