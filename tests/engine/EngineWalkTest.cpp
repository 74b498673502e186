// The walk's engine stage through a real walk, with the stand-in engine of the
// test build's definitions archive switched on by a test profile.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "support/LogCapture.h"
#include "support/SlotOverride.h"

namespace {

using EngineWalk = FileTest;

const char kSwitchedOff[] =
    "The scanning engine failed and was switched off for the rest of the scan.";

size_t linesWith(const std::vector<std::string>& lines, const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

void walk(RunState& run, const std::string& tree) {
    ScopedProfile profile;
    profile->useScanningEngine = 1;
    profile->scanOnlyPath = tree.c_str();
    scanDrives(run, WalkSettings{0, nullptr, 0, nullptr});
}

TEST_F(EngineWalk, InfectedFilesAreRepairedDeletedOrScheduled) {
    clearEngineLog();
    TemporaryFolderOverride temporary;
    TempFolder tree;
    const std::string repairable = tree.file("repairable.txt");
    const std::string stubborn = tree.file("stubborn.txt");
    const std::string held = tree.file("held.txt");
    const std::string clean = tree.file("clean.txt");
    const std::string drevok = tree.file("drevok.bin");
    ASSERT_TRUE(writeFile(repairable, "before KEVTEST-INFECTED after"));
    ASSERT_TRUE(writeFile(stubborn, "KEVTEST-INFECTED KEVTEST-NOREPAIR"));
    ASSERT_TRUE(writeFile(held, "KEVTEST-INFECTED held"));
    ASSERT_TRUE(writeFile(clean, "nothing to see"));
    ASSERT_TRUE(writeInfectedSmall(drevok));  // the signature stage still runs

    LogCapture capture;
    {
        HeldFile holder(held, "read");
        ASSERT_TRUE(holder.held());
        walk(capture.run(), tree.path());
    }

    const std::string infected = "\" is infected with Test.Kev.A. ";
    std::vector<std::string> expected = {
        "The file \"" + repairable + infected + "The file is repaired.",
        "The file \"" + stubborn + infected +
            "The file has been deleted since it cannot be repaired.",
        "The file \"" + held + infected + "This file will be deleted by rebooting your system.",
        "The tool has deleted the viral file \"" + drevok + "\".",
    };
    std::vector<std::string> lines = capture.lines();
    std::sort(expected.begin(), expected.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(5u, capture.counters().filesScanned);
    EXPECT_EQ(1u, capture.counters().filesRepaired);
    EXPECT_EQ(2u, capture.counters().filesDeleted);
    EXPECT_EQ(1u, capture.counters().filesPendingReboot);
    EXPECT_EQ(0u, capture.counters().filesUndeletable);

    EXPECT_EQ("before  after", readFile(repairable));  // cut through the callbacks
    EXPECT_FALSE(fileExists(stubborn));
    EXPECT_FALSE(fileExists(drevok));
    EXPECT_TRUE(fileExists(held));
    EXPECT_EQ("nothing to see", readFile(clean));

    // Every virus handle the engine gave out came back; the engine was
    // initialised once, closed once and unloaded; the folder is gone.
    std::vector<std::string> log = engineLog();
    EXPECT_EQ(1u, linesWith(log, "init "));
    EXPECT_EQ(linesWith(log, " virus "), linesWith(log, "free "));
    EXPECT_EQ(3u, linesWith(log, "info "));
    EXPECT_EQ(0u, linesWith(log, "misused"));
    EXPECT_EQ(0u, linesWith(log, "unexpected"));
    ASSERT_LE(2u, log.size());
    EXPECT_EQ("close engine outstanding 0", log[log.size() - 2]);
    EXPECT_EQ("unload", log.back());
    EXPECT_EQ("", temporary.definitions());
    clearEngineLog();
}

// A file the quarantine cannot take is left exactly as it was, the attributes
// the engine stage cleared to open it included.
TEST_F(EngineWalk, AFileTheQuarantineCannotKeepKeepsItsAttributes) {
    clearEngineLog();
    TemporaryFolderOverride temporary;
    TempFolder tree;
    TempFolder store;
    const std::string infected = tree.file("infected.txt");
    ASSERT_TRUE(writeFile(infected, "KEVTEST-INFECTED KEVTEST-NOREPAIR"));
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesA(infected.c_str(), attributes));
    LogCapture capture;
    ASSERT_TRUE(capture.run().quarantine.open(store.file("small"), 16));
    walk(capture.run(), tree.path());
    EXPECT_EQ("KEVTEST-INFECTED KEVTEST-NOREPAIR", readFile(infected));
    EXPECT_EQ(attributes, attributesOf(infected) & (attributes | FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(std::vector<std::string>{"The file \"" + infected +
                                       "\" was left as it was: it could not be kept in the "
                                       "quarantine."},
              capture.lines());
    SetFileAttributesA(infected.c_str(), FILE_ATTRIBUTE_NORMAL);
    clearEngineLog();
}

// The walk's listing calls, answering every folder in name order, so that the
// walk meets the files in an order the test knows.
class NameOrderListing {
public:
    NameOrderListing()
        : first_(walkListing::FindFirstFileA, findFirst),
          next_(walkListing::FindNextFileA, findNext),
          close_(walkListing::FindClose, findClose) {}

private:
    struct Cursor {
        std::vector<WIN32_FIND_DATAA> entries;
        size_t next;
    };

    static HANDLE WINAPI findFirst(LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
        WIN32_FIND_DATAA found;
        HANDLE listing = ::FindFirstFileA(pattern, &found);
        if (listing == INVALID_HANDLE_VALUE) return listing;
        Cursor* cursor = new Cursor{{}, 1};
        do cursor->entries.push_back(found);
        while (::FindNextFileA(listing, &found));
        ::FindClose(listing);
        std::sort(cursor->entries.begin(), cursor->entries.end(),
                  [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
                      return std::strcmp(a.cFileName, b.cFileName) < 0;
                  });
        *entry = cursor->entries[0];
        return cursor;
    }
    static BOOL WINAPI findNext(HANDLE listing, LPWIN32_FIND_DATAA entry) {
        Cursor* cursor = static_cast<Cursor*>(listing);
        if (cursor->next == cursor->entries.size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        *entry = cursor->entries[cursor->next++];
        return TRUE;
    }
    static BOOL WINAPI findClose(HANDLE listing) {
        delete static_cast<Cursor*>(listing);
        return TRUE;
    }

    SlotOverride<decltype(walkListing::FindFirstFileA)> first_;
    SlotOverride<decltype(walkListing::FindNextFileA)> next_;
    SlotOverride<decltype(walkListing::FindClose)> close_;
};

// A fault may leave the engine broken (a lock held): after the first one the
// walk goes on without it, saying so once, and never calls it again, not even
// to close it. The signature stages go on.
TEST_F(EngineWalk, AfterItsFirstFaultTheEngineIsOffForTheRestOfTheWalk) {
    const std::string infected = " is infected with Test.Kev.A. ";
    struct File {
        const char* name;
        const char* content;  // null: a Drevok file
        const char* after;    // null: deleted
    };
    struct Case {
        const char* note;
        bool faultAtStart;               // in the initialisation, before any file
        std::vector<File> files;         // walked in this order
        std::vector<std::string> lines;  // "%" stands for the tree's path
    } const cases[] = {
        {"a fault in the initialisation",
         true,
         {{"a.txt", "KEVTEST-INFECTED a", "KEVTEST-INFECTED a"}, {"b.bin", nullptr, nullptr}},
         {kSwitchedOff, "The tool has deleted the viral file \"%\\b.bin\"."}},
        {"a fault in a scan",
         false,
         {{"a.txt", "KEVTEST-INFECTED a", " a"},
          {"b.txt", "KEVTEST-FAULT-SCAN KEVTEST-INFECTED", "KEVTEST-FAULT-SCAN KEVTEST-INFECTED"},
          {"c.txt", "KEVTEST-INFECTED c", "KEVTEST-INFECTED c"},
          {"d.txt", "KEVTEST-FAULT-SCAN", "KEVTEST-FAULT-SCAN"},
          {"e.bin", nullptr, nullptr}},
         {"The file \"%\\a.txt\"" + infected + "The file is repaired.", kSwitchedOff,
          "The tool has deleted the viral file \"%\\e.bin\"."}},
        {"a fault in a repair",
         false,
         {{"a.txt", "KEVTEST-INFECTED KEVTEST-FAULT-REPAIR", nullptr},
          {"b.txt", "KEVTEST-INFECTED b", "KEVTEST-INFECTED b"},
          {"c.bin", nullptr, nullptr}},
         {kSwitchedOff,
          "The file \"%\\a.txt\"" + infected +
              "The file has been deleted since it cannot be repaired.",
          "The tool has deleted the viral file \"%\\c.bin\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        clearEngineLog();
        TemporaryFolderOverride temporary;
        TempFolder tree;
        for (const File& file : c.files)
            ASSERT_TRUE(file.content ? writeFile(tree.file(file.name), file.content)
                                     : writeInfectedSmall(tree.file(file.name)));
        LogCapture capture;
        {
            NameOrderListing ordered;
            std::optional<ScopedEnvironmentVariable> atStart;
            if (c.faultAtStart) atStart.emplace("KEVTEST_FAULT_INIT", "1");
            walk(capture.run(), tree.path());
        }

        std::vector<std::string> expected;
        for (std::string line : c.lines) {
            size_t at = line.find('%');
            if (at != std::string::npos) line.replace(at, 1, tree.path());
            expected.push_back(line);
        }
        EXPECT_EQ(expected, capture.lines());
        for (const File& file : c.files) {
            SCOPED_TRACE(file.name);
            if (file.after)
                EXPECT_EQ(file.after, readFile(tree.file(file.name)));
            else
                EXPECT_FALSE(fileExists(tree.file(file.name)));
        }
        std::vector<std::string> log = engineLog();
        EXPECT_EQ(1u, linesWith(log, "fault in "));
        EXPECT_EQ(0u, linesWith(log, "called after its fault"));
        EXPECT_EQ(0u, linesWith(log, "close "));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("unload", log.back());
        EXPECT_EQ("", temporary.definitions());
    }
    clearEngineLog();
}

}  // namespace
