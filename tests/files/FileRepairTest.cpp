#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/DriveWalk.h"
#include "files/FileRepair.h"
#include "files/FileTestSupport.h"
#include "profile/Patterns.h"
#include "support/LogCapture.h"

namespace {

using Repair = FileTest;

TEST_F(Repair, TheDrevokProfileRepairsNothing) {
    TempFolder folder;
    LogCapture capture;
    std::string path = folder.file("any.bin");
    ASSERT_TRUE(writeInfectedSmall(path));
    EXPECT_EQ(RepairOutcome::NotApplicable, repairBySignature(capture.run(), path.c_str()));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Repair, RecordsCutTheirRegionsOut) {
    struct Case {
        const char* name;
        const char* suffix;
        const char* fileName;
        std::string end;
        std::string content;
        RepairOutcome result;
        std::string repaired;
    };
    const Case cases[] = {
        {"start and end pattern", nullptr, "a.bin", "<<END", "head[[BEGIN junk <<ENDtail",
         RepairOutcome::Repaired, "head++tail"},
        {"start pattern only", nullptr, "a.bin", "", "head[[BEGINtail", RepairOutcome::Repaired,
         "head++tail"},
        {"every occurrence", nullptr, "a.bin", "", "1[[BEGIN2[[BEGIN3", RepairOutcome::Repaired,
         "1++2++3"},
        {"suffix in another case", ".ExE", "a.exe", "", "x[[BEGINy", RepairOutcome::Repaired,
         "x++y"},
        {"suffix that differs", ".exe", "a.dll", "", "x[[BEGINy", RepairOutcome::NotApplicable,
         "x[[BEGINy"},
        {"suffix longer than the path", "a-much-longer-suffix.bin", "a.bin", "", "x[[BEGINy",
         RepairOutcome::NotApplicable, "x[[BEGINy"},
        {"start pattern absent", nullptr, "a.bin", "", "nothing here", RepairOutcome::NotApplicable,
         "nothing here"},
        {"end pattern absent", nullptr, "a.bin", "<<END", "x[[BEGINy", RepairOutcome::NotApplicable,
         "x[[BEGINy"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepairProfile profile(c.suffix, "[[BEGIN", c.end, "++");
        LogCapture capture;
        std::string path = folder.file(c.fileName);
        ASSERT_TRUE(writeFile(path, c.content));
        EXPECT_EQ(c.result, repairBySignature(capture.run(), path.c_str()));
        EXPECT_EQ(c.repaired, readFile(path));
        std::vector<std::string> lines = capture.lines();
        if (c.result == RepairOutcome::Repaired) {
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ("The tool has repaired the file \"" + path + "\".", lines[0]);
            EXPECT_EQ(1u, capture.counters().filesRepaired);
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(0u, capture.counters().filesRepaired);
        }
        EXPECT_EQ(0u, capture.counters().rebootNeeded);
        DeleteFileA(path.c_str());
    }
}

TEST_F(Repair, ARecordThatKeepsMatchingEndsInDeletion) {
    TempFolder folder;
    // The replacement brings the start pattern back every time.
    RepairProfile profile(nullptr, "[[BEGIN", "", "[[BEGIN");
    LogCapture capture;
    std::string path = folder.file("endless.bin");
    ASSERT_TRUE(writeFile(path, "x[[BEGINy"));
    EXPECT_EQ(RepairOutcome::Failed, repairBySignature(capture.run(), path.c_str()));
    EXPECT_FALSE(fileExists(path));
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("The file \"" + path + "\" has been deleted since it cannot be repaired.", lines[0]);
    EXPECT_EQ(1u, capture.counters().filesDeleted);
    EXPECT_EQ(0u, capture.counters().filesRepaired);
}

// "temp.bin" in the temporary folder may be another program's file, or a copy
// kept by an earlier repair: a repair never writes it.
TEST_F(Repair, LeavesAnyTempBinOfTheTemporaryFolderAlone) {
    // The temporary folder is one of the test's own.
    TempFolder temporary;
    ScopedEnvironmentVariable tmp("TMP", temporary.path());
    const std::string other = temporary.file("temp.bin");
    ASSERT_TRUE(writeFile(other, "another program's file"));
    TempFolder folder;
    RepairProfile profile(nullptr, "[[BEGIN", "", "++");
    LogCapture capture;
    std::string path = folder.file("infected.bin");
    ASSERT_TRUE(writeFile(path, "x[[BEGINy"));
    EXPECT_EQ(RepairOutcome::Repaired, repairBySignature(capture.run(), path.c_str()));
    EXPECT_EQ("x++y", readFile(path));
    EXPECT_EQ("another program's file", readFile(other));
}

TEST_F(Repair, WithoutATemporaryFileTheInfectedFileIsDeleted) {
    TempFolder folder;
    RepairProfile profile(nullptr, "[[BEGIN", "", "++");
    LogCapture capture;
    std::string path = folder.file("infected.bin");
    ASSERT_TRUE(writeFile(path, "x[[BEGINy"));
    RepairOutcome result;
    {
        std::string missing = folder.file("no-such-folder");
        ScopedEnvironmentVariable tmp("TMP", missing);
        ScopedEnvironmentVariable temp("TEMP", missing);
        result = repairBySignature(capture.run(), path.c_str());
    }

    EXPECT_EQ(RepairOutcome::Failed, result);
    EXPECT_FALSE(fileExists(path));
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("The file \"" + path + "\" has been deleted since it cannot be repaired.", lines[0]);
}

// The walk opens a file too small for every signature when a record may apply;
// a read-only file is made writable for the repair and read-only again after,
// and a name the listing cannot give is repaired through its short name.
TEST_F(Repair, TheWalkRepairsSmallReadOnlyFilesThroughTheNameThatReachesThem) {
    struct Case {
        const char* note;
        std::wstring name;
    };
    const Case cases[] = {
        {"listed as it is", L"plain.bin"},
        {"listed as question marks", L"\x0432\x0438\x0440\x0443\x0441.bin"},
    };
    TempFolder folder;
    const std::wstring root(folder.path().begin(), folder.path().end());
    RepairProfile profile(nullptr, "[[BEGIN", "", "++");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::wstring path = L"\\\\?\\" + root + L"\\" + c.name;
        ASSERT_TRUE(writeFileWide(root + L"\\" + c.name, "x[[BEGINy"));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        std::string name = shortNameOf(root, c.name);
        if (name.empty()) name = std::string(c.name.begin(), c.name.end());
        const std::string reaching = folder.file(name);
        LogCapture capture;
        scanFolder(capture.run(), WalkSettings{0, nullptr, 0, nullptr}, folder.path().c_str());
        const std::vector<std::string> expected = {"The tool has repaired the file \"" + reaching +
                                                   "\"."};
        EXPECT_EQ(expected, capture.lines());
        EXPECT_EQ("x++y", readFile(reaching));
        EXPECT_EQ(DWORD{FILE_ATTRIBUTE_READONLY}, attributesOf(reaching) & FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(1u, capture.counters().filesRepaired);
        SetFileAttributesA(reaching.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(reaching.c_str());
    }
}

}  // namespace
