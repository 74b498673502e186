#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/FolderAccess.h"
#include "platform/PlatformInfo.h"
#include "run/QuarantineFolder.h"
#include "run/QuarantineSamples.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

namespace {

// The names of the files in the folder, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Every listed item decodes Good and is the sample stored under its origin;
// answers the listed origins in order.
std::vector<std::string> listedOrigins(const QuarantineFolder& folder) {
    ManifestReading reading = folder.readManifest();
    EXPECT_TRUE(reading.read);
    std::vector<std::string> origins;
    const std::vector<QuarantineItem> samples = sampleItems();
    for (const ManifestEntry& entry : reading.entries) {
        SCOPED_TRACE(entry.fileName);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(folder.readItem(entry.fileName, bytes));
        QuarantineItem item;
        EXPECT_EQ(ItemCheck::Good,
                  decodeItem(bytes.data(), bytes.size(), kSampleKey, kSampleComputer, item));
        bool known = false;
        for (const QuarantineItem& sample : samples)
            known = known || (sameItem(sample, item) && sample.origin == entry.origin &&
                              sample.name == entry.name && sample.kind == entry.kind);
        EXPECT_TRUE(known) << entry.origin;
        origins.push_back(entry.origin);
    }
    return origins;
}

class QuarantineFolderTest : public ::testing::Test {
protected:
    void SetUp() override { identifyPlatform(); }
    void TearDown() override {
        quarantineSeams::step = [](QuarantineStep) {};
        quarantineSeams::WriteFile = ::WriteFile;
    }
    std::string folderPath() const { return temp_.file("quarantine"); }

    TempFolder temp_;
    const std::vector<QuarantineItem> samples_ = sampleItems();
};

TEST_F(QuarantineFolderTest, StoresEveryKindAndReadsThemBack) {
    QuarantineFolder folder;
    EXPECT_FALSE(folder.readManifest().read) << "no folder yet";
    ASSERT_TRUE(folder.create(folderPath(), 0));
    ManifestReading empty = folder.readManifest();
    EXPECT_TRUE(empty.read);
    EXPECT_TRUE(empty.entries.empty());
    std::vector<std::string> expected;
    for (size_t i = 0; i < samples_.size(); ++i) {
        StoreResult result = folder.store(samples_[i], kSampleKey);
        ASSERT_EQ(StoreOutcome::Stored, result.outcome) << i;
        char name[16];
        snprintf(name, sizeof name, "%08u.rdq", static_cast<unsigned>(i + 1));
        EXPECT_EQ(name, result.fileName);
        expected.push_back(samples_[i].origin);
    }
    EXPECT_EQ(expected, listedOrigins(folder));
    QuarantineFolder restoring;
    ASSERT_TRUE(restoring.openExisting(folderPath()));
    EXPECT_EQ(expected, listedOrigins(restoring));
}

// Numbers go on after every item and temporary file there, listed or not;
// other files are left alone and passed over.
TEST_F(QuarantineFolderTest, NumbersGoOnAfterTheFilesPresent) {
    ASSERT_TRUE(CreateDirectoryA(folderPath().c_str(), nullptr));
    const std::string path = folderPath() + "\\";
    ASSERT_TRUE(writeFile(path + "00000003.rdq", "an item never listed"));
    ASSERT_TRUE(writeFile(path + "00000007.tmp", "half an item"));
    ASSERT_TRUE(writeFile(path + "00000009.txt", "not ours"));
    QuarantineFolder folder;
    ASSERT_TRUE(folder.create(folderPath(), 0));
    EXPECT_EQ("00000008.rdq", folder.store(samples_[0], kSampleKey).fileName);
    QuarantineFolder again;
    ASSERT_TRUE(again.create(folderPath(), 0));
    EXPECT_EQ("00000009.rdq", again.store(samples_[1], kSampleKey).fileName);
    const std::vector<std::string> expected = {samples_[0].origin, samples_[1].origin};
    EXPECT_EQ(expected, listedOrigins(again));
    EXPECT_EQ("half an item", readFile(path + "00000007.tmp"));
}

// The limit counts the item files and the manifest already there; an item
// that does not fit leaves no file and no line behind.
TEST_F(QuarantineFolderTest, AnItemBeyondTheSizeLimitIsRefusedWhole) {
    QuarantineFolder first;
    ASSERT_TRUE(first.create(folderPath(), 0));
    ASSERT_EQ(StoreOutcome::Stored, first.store(samples_[1], kSampleKey).outcome);
    const std::vector<std::string> before = filesIn(folderPath());
    const std::string manifest = readFile(folderPath() + "\\" + kManifestName);
    uint64_t used = 0;
    for (const std::string& name : before) used += readFile(folderPath() + "\\" + name).size();
    const uint64_t fileItem = encodeItem(samples_[0], kSampleKey).size();

    QuarantineFolder limited;
    ASSERT_TRUE(limited.create(folderPath(), used + fileItem));
    EXPECT_EQ(StoreOutcome::NoRoom, limited.store(samples_[0], kSampleKey).outcome);
    EXPECT_EQ(before, filesIn(folderPath()));
    EXPECT_EQ(manifest, readFile(folderPath() + "\\" + kManifestName));

    QuarantineFolder roomy;
    ASSERT_TRUE(roomy.create(folderPath(), used + fileItem + 200));
    EXPECT_EQ(StoreOutcome::Stored, roomy.store(samples_[0], kSampleKey).outcome);
}

DWORD diskRoom;

BOOL WINAPI fillingWrite(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                         LPOVERLAPPED overlapped) {
    DWORD fits = length < diskRoom ? length : diskRoom;
    BOOL ok = ::WriteFile(file, bytes, fits, written, overlapped);
    diskRoom -= fits;
    if (!ok || fits == length) return ok;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// A disk that fills up during the item or its line: nothing is left, the
// manifest is as it was, and the next item is stored and read as usual.
TEST_F(QuarantineFolderTest, ADiskThatFillsUpLeavesNothingBehind) {
    const size_t item = encodeItem(samples_[0], kSampleKey).size();
    const struct {
        const char* note;
        DWORD room;
    } cases[] = {
        {"nothing fits", 0},
        {"in the item's first half", 100},
        {"in the item's second half", static_cast<DWORD>(item - 1)},
        {"in the manifest line", static_cast<DWORD>(item + 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        TempFolder temp;
        const std::string path = temp.file("q");
        QuarantineFolder folder;
        ASSERT_TRUE(folder.create(path, 0));
        ASSERT_EQ(StoreOutcome::Stored, folder.store(samples_[1], kSampleKey).outcome);
        const std::vector<std::string> before = filesIn(path);
        const std::string manifest = readFile(path + "\\" + kManifestName);
        diskRoom = c.room;
        quarantineSeams::WriteFile = fillingWrite;
        EXPECT_EQ(StoreOutcome::NoRoom, folder.store(samples_[0], kSampleKey).outcome);
        quarantineSeams::WriteFile = ::WriteFile;
        EXPECT_EQ(before, filesIn(path));
        EXPECT_EQ(manifest, readFile(path + "\\" + kManifestName));
        EXPECT_EQ(StoreOutcome::Stored, folder.store(samples_[2], kSampleKey).outcome);
        const std::vector<std::string> expected = {samples_[1].origin, samples_[2].origin};
        EXPECT_EQ(expected, listedOrigins(folder));
    }
}

TEST_F(QuarantineFolderTest, AFolderGoneMeanwhileFailsTheStore) {
    QuarantineFolder folder;
    ASSERT_TRUE(folder.create(folderPath(), 0));
    ASSERT_TRUE(RemoveDirectoryA(folderPath().c_str()));
    StoreResult result = folder.store(samples_[0], kSampleKey);
    EXPECT_EQ(StoreOutcome::Failed, result.outcome);
    EXPECT_EQ("", result.fileName);
}

TEST_F(QuarantineFolderTest, FoldersThatCannotHoldItemsAreRefused) {
    ASSERT_TRUE(writeFile(temp_.file("a file"), "x"));
    // Room for "\NNNNNNNN.rdq" and the final zero, and one character less.
    const std::string longest =
        temp_.path() + "\\" + std::string(MAX_PATH - 14 - temp_.path().size() - 1, 'q');
    const std::string tooLong = longest + "q";
    const struct {
        const char* note;
        std::string path;
        bool taken;
    } cases[] = {
        {"the longest path", longest, true},
        {"one character longer", tooLong, false},
        {"a file", temp_.file("a file"), false},
        {"a missing parent", temp_.file("missing\\quarantine"), false},
        {"no path", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        QuarantineFolder folder;
        EXPECT_EQ(c.taken, folder.create(c.path, 0));
        if (c.taken) {
            EXPECT_EQ(StoreOutcome::Stored, folder.store(samples_[3], kSampleKey).outcome);
        }
    }
    QuarantineFolder restoring;
    EXPECT_FALSE(restoring.openExisting(temp_.file("never made")));
    EXPECT_FALSE(fileExists(temp_.file("never made")));
}

// Wine keeps no descriptor of a file, only what its Unix mode can say: the
// owner's entry and none for anyone else (a folder made with the default
// security gives Everyone one).
TEST_F(QuarantineFolderTest, OnNTNoOneElseMayEnterTheFolder) {
    if (!runningOnNT()) GTEST_SKIP() << "the 95 family has no file security";
    QuarantineFolder folder;
    ASSERT_TRUE(folder.create(folderPath(), 0));
    FolderAccess access = folderAccess(folderPath());
    ASSERT_TRUE(access.read) << access.error;
    EXPECT_EQ(0u, access.others) << access.text;
}

// A power loss at each step of the second store (the child ends itself
// there): the manifest lists only whole items, each of which decodes, and the
// next store after it is listed too.
TEST_F(QuarantineFolderTest, APowerLossAtAnyStepLeavesAReadableQuarantine) {
    const struct {
        const char* note;
        QuarantineStep step;
        size_t listed;
        size_t skippedAfterTheNext;  // the cut line, once the next store has ended it
    } cases[] = {
        {"the item half written", QuarantineStep::ItemHalfWritten, 1, 0},
        {"the item written, not renamed", QuarantineStep::ItemWritten, 1, 0},
        {"the item renamed, not listed", QuarantineStep::ItemRenamed, 1, 0},
        {"the line half written", QuarantineStep::LineHalfWritten, 1, 1},
        {"the line written", QuarantineStep::LineWritten, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        TempFolder temp;
        const std::string path = temp.file("q");
        const std::string command = "\"" + labProgram("quarantine_writer.exe") + "\" \"" + path +
                                    "\" " + std::to_string(static_cast<int>(c.step));
        ASSERT_EQ(3u, runProgram(command));
        QuarantineFolder folder;
        ASSERT_TRUE(folder.openExisting(path));
        std::vector<std::string> expected = {samples_[0].origin, samples_[1].origin};
        expected.resize(c.listed);
        EXPECT_EQ(expected, listedOrigins(folder));

        QuarantineFolder next;
        ASSERT_TRUE(next.create(path, 0));
        ASSERT_EQ(StoreOutcome::Stored, next.store(samples_[2], kSampleKey).outcome);
        expected.push_back(samples_[2].origin);
        EXPECT_EQ(expected, listedOrigins(next));
        EXPECT_EQ(c.skippedAfterTheNext, next.readManifest().skippedLines);
    }
}

}  // namespace
