#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileDeletion.h"
#include "files/FileTestSupport.h"
#include "support/LogCapture.h"
#include "support/SlotOverride.h"

namespace {

using Deletion = FileTest;

std::string wininitPath() { return windowsFile("WININIT.INI"); }

TEST_F(Deletion, AReadOnlyFileIsDeletedAtOnce) {
    LogCapture capture;
    TempFolder folder;
    std::string path = folder.file("readonly.bin");
    ASSERT_TRUE(writeFile(path, "x"));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(DeletionOutcome::Deleted, deleteWithRebootFallback(capture.run(), path.c_str()));
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(0u, capture.counters().rebootNeeded);
    EXPECT_TRUE(capture.lines().empty());
}

// On the 95 family by its short name: the start-up reader ignores long ones.
TEST_F(Deletion, AFileInUseIsScheduledForTheNextStart) {
    LogCapture capture;
    TempFolder folder;
    std::string path = folder.file("held by another program.bin");
    ASSERT_TRUE(writeFile(path, "x"));
    HeldFile holder(path, "none");
    ASSERT_TRUE(holder.held());
    DeleteFileA(wininitPath().c_str());

    EXPECT_EQ(DeletionOutcome::Scheduled, deleteWithRebootFallback(capture.run(), path.c_str()));
    EXPECT_EQ(1u, capture.counters().rebootNeeded);
    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(capture.lines().empty());
    if (!platformInfo.isNT) {
        // Written exactly as the profile-string call writes a new entry.
        ASSERT_NE("", shortPath(path));
        EXPECT_NE(path, shortPath(path));
        EXPECT_EQ("[rename]\r\nNUL=" + shortPath(path) + "\r\n", readFile(wininitPath()));
    }
}

// Another program's pending renames and deletions, and sections of its own.
const char kOtherPrograms[] =
    "[renamed]\r\nx=y\r\n"
    "  [Rename]\r\n"
    "NUL=C:\\OTHER.TMP\r\n"
    "C:\\A.NEW=C:\\A.OLD\r\n"
    "[other]\r\nkeep=1\r\n";

// Files of the Windows folder left by a replacement of WININIT.INI.
std::vector<std::string> replacementLeftovers() {
    char folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\rmx*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST_F(Deletion, EachScheduledFileIsAddedAndEveryOtherByteKeptOnThe95Family) {
    if (platformInfo.isNT) GTEST_SKIP() << "the 95 family's schedule only";
    TempFolder folder;
    LogCapture capture;
    DeleteFileA(wininitPath().c_str());
    ASSERT_TRUE(writeFile(wininitPath(), kOtherPrograms));
    std::string first = folder.file("first.bin");
    std::string second = folder.file("second.bin");
    ASSERT_TRUE(writeFile(first, "1"));
    ASSERT_TRUE(writeFile(second, "2"));
    HeldFile holdFirst(first, "none");
    HeldFile holdSecond(second, "none");
    ASSERT_TRUE(holdFirst.held() && holdSecond.held());

    EXPECT_EQ(DeletionOutcome::Scheduled, deleteWithRebootFallback(capture.run(), first.c_str()));
    EXPECT_EQ(DeletionOutcome::Scheduled, deleteWithRebootFallback(capture.run(), second.c_str()));
    EXPECT_EQ(DeletionOutcome::Scheduled, deleteWithRebootFallback(capture.run(), first.c_str()))
        << "already scheduled";
    EXPECT_EQ("[renamed]\r\nx=y\r\n  [Rename]\r\nNUL=" + shortPath(second) +
                  "\r\nNUL=" + shortPath(first) +
                  "\r\nNUL=C:\\OTHER.TMP\r\nC:\\A.NEW=C:\\A.OLD\r\n[other]\r\nkeep=1\r\n",
              readFile(wininitPath()));
    EXPECT_TRUE(replacementLeftovers().empty());
    DeleteFileA(wininitPath().c_str());
}

// A write that fails, or reports more than it wrote, as a full disk would.
using WriteRoutine = decltype(kernel32::WriteFile);
WriteRoutine realWrite = nullptr;
BOOL reportWritten = FALSE;

BOOL WINAPI halfWrite(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED) {
    realWrite(file, bytes, size / 2, written, nullptr);
    if (reportWritten) {
        *written = size;
        return TRUE;
    }
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(Deletion, AFailedWriteLeavesWininitAsItWasOnThe95Family) {
    if (platformInfo.isNT) GTEST_SKIP() << "the 95 family's schedule only";
    const std::string pending = "[rename]\r\nNUL=C:\\OTHER.TMP\r\n[other]\r\nkeep=1\r\n";
    TempFolder folder;
    std::string held = folder.file("held.bin");
    ASSERT_TRUE(writeFile(held, "x"));
    HeldFile holder(held, "none");
    ASSERT_TRUE(holder.held());
    kernel32::WriteFile(nullptr, nullptr, 0, nullptr, nullptr);  // binds the slot
    realWrite = kernel32::WriteFile;
    for (BOOL claimsAll : {FALSE, TRUE}) {
        LogCapture capture;
        SCOPED_TRACE(claimsAll ? "write reports every byte" : "write fails half way");
        DeleteFileA(wininitPath().c_str());
        ASSERT_TRUE(writeFile(wininitPath(), pending));
        reportWritten = claimsAll;
        {
            SlotOverride<WriteRoutine> seam(kernel32::WriteFile, halfWrite);
            EXPECT_EQ(DeletionOutcome::Failed,
                      deleteWithRebootFallback(capture.run(), held.c_str()));
        }
        EXPECT_EQ(pending, readFile(wininitPath()));
        EXPECT_EQ(0u, capture.counters().rebootNeeded);
        EXPECT_TRUE(replacementLeftovers().empty());
    }
    DeleteFileA(wininitPath().c_str());
}

TEST_F(Deletion, PathsOf260CharactersOrMoreAreRefused) {
    TempFolder folder;
    struct Case {
        size_t length;
        DeletionOutcome result;
        bool logged;
    };
    const Case cases[] = {{259, DeletionOutcome::Deleted, false},
                          {260, DeletionOutcome::Failed, true}};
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
        EXPECT_EQ(c.result, deleteWithRebootFallback(capture.run(), path.c_str()));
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
        EXPECT_EQ(0u, capture.counters().rebootNeeded);
    }
}

}  // namespace
