#include <gtest/gtest.h>

#include <string>

#include "files/FileSignatures.h"
#include "files/FileTestSupport.h"
#include "platform/UniqueHandle.h"
#include "support/LogCapture.h"

namespace {

using Signatures = FileTest;

enum class Pattern { None, File, Body };

struct SignatureCase {
    const char* name;
    uint32_t size;
    Pattern pattern;
    uint32_t at;
    bool matches;
};

std::string bytesOf(Pattern pattern) {
    switch (pattern) {
        case Pattern::File:
            return plainFilePattern();
        case Pattern::Body:
            return plainBodyPattern();
        default:
            return "";
    }
}

TEST_F(Signatures, DrevokWindowsAndSizes) {
    const SignatureCase cases[] = {
        {"group 1 file one byte too small", 27583, Pattern::File, 27072, false},
        {"group 1 at the window's first position", 27584, Pattern::File, 27072, true},
        {"group 1 at the window's last position", 27584, Pattern::File, 27520, true},
        {"group 1 one byte before the window", 27584, Pattern::File, 27071, false},
        {"group 1 one byte past the window", 30000, Pattern::File, 27521, false},
        {"group 2 file one byte too small", 61887, Pattern::File, 61376, false},
        {"group 2 at the window's first position", 61888, Pattern::File, 61376, true},
        {"group 2 at the window's last position", 70000, Pattern::File, 61824, true},
        {"group 2 one byte past the window", 70000, Pattern::File, 61825, false},
        {"group 3 in a 513-byte file", 513, Pattern::Body, 1, true},
        {"group 3 at the window's last position", 513, Pattern::Body, 408, true},
        {"group 3 in a 512-byte file", 512, Pattern::Body, 1, false},
        {"group 3 one byte before the window", 600, Pattern::Body, 0, false},
        {"group 3 one byte past the window", 600, Pattern::Body, 409, false},
        {"the file pattern at group 3's window", 2000, Pattern::File, 1, false},
        {"a clean file", 70000, Pattern::None, 0, false},
        {"a zero-length file", 0, Pattern::None, 0, false},
    };
    TempFolder folder;
    LogCapture capture;
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.file("sample.bin");
        ASSERT_TRUE(writeInfected(path, c.size, bytesOf(c.pattern), c.at));
        EXPECT_EQ(c.matches, matchFileSignatures(capture.run(), path.c_str()));
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Signatures, AChangedByteBreaksTheMatch) {
    TempFolder folder;
    std::string pattern = plainFilePattern();
    for (size_t changed : {size_t{0}, size_t{31}, pattern.size() - 1}) {
        LogCapture capture;
        SCOPED_TRACE(changed);
        std::string altered = pattern;
        altered[changed] = static_cast<char>(altered[changed] ^ 0x01);
        std::string path = folder.file("changed.bin");
        ASSERT_TRUE(writeInfected(path, 27584, altered, 27100));
        EXPECT_FALSE(matchFileSignatures(capture.run(), path.c_str()));
    }
}

// Profiles of one group, for the entry rules the Drevok profile does not exercise.
struct EntryCase {
    const char* name;
    uint32_t fromStart;
    uint32_t offset;
    uint32_t windowLength;
    uint32_t size;
    uint32_t at;
    bool matches;
};

TEST_F(Signatures, EntryPositionRules) {
    const EntryCase cases[] = {
        {"from the end, at the window's first position", 0, 100, 512, 1000, 900, true},
        {"from the end, at the window's last position", 0, 100, 512, 1000, 936, true},
        {"from the end, one byte before the window", 0, 100, 512, 1000, 899, false},
        {"from the end, offset past the file", 0, 2000, 512, 1000, 0, false},
        {"window as long as the pattern, in place", 1, 200, 64, 1000, 200, true},
        {"window as long as the pattern, one byte off", 1, 200, 64, 1000, 201, false},
        {"offset at the end of the file", 1, 1000, 512, 1000, 0, false},
    };
    const FileSignatureEntry& drevokEntry = drevokProfile.fileSignatures.groups[0].entries[0];
    TempFolder folder;
    for (const EntryCase& c : cases) {
        LogCapture capture;
        SCOPED_TRACE(c.name);
        ScopedProfile profile;
        FileSignatureEntry entry = drevokEntry;
        entry.fromStart = c.fromStart;
        entry.offset = c.offset;
        entry.windowLength = c.windowLength;
        FileSignatureGroup group = {0, &entry};
        profile->fileSignatures = {1, 1, &group};
        std::string path = folder.file("entry.bin");
        ASSERT_TRUE(writeInfected(path, c.size, plainFilePattern(), c.at));
        EXPECT_EQ(c.matches, matchFileSignatures(capture.run(), path.c_str()));
    }
}

TEST_F(Signatures, GroupsOfSeveralEntries) {
    const FileSignatureEntry& drevokEntry = drevokProfile.fileSignatures.groups[0].entries[0];
    FileSignatureEntry present = drevokEntry;
    present.offset = 100;
    FileSignatureEntry absent = drevokEntry;
    absent.offset = 5000;
    FileSignatureEntry empty = {};
    struct Case {
        const char* name;
        uint8_t entriesPerGroup;
        FileSignatureEntry entries[2];
        bool matches;
    };
    const Case cases[] = {
        {"second entry empty after a match", 2, {present, empty}, true},
        {"second entry empty after a failure", 2, {absent, empty}, false},
        {"first entry empty", 2, {empty, present}, false},
        {"both entries must match", 2, {present, absent}, false},
        {"both entries match", 2, {present, present}, true},
        {"no entries per group", 0, {present, present}, false},
    };
    TempFolder folder;
    std::string path = folder.file("groups.bin");
    ASSERT_TRUE(writeInfected(path, 2000, plainFilePattern(), 100));
    for (const Case& c : cases) {
        LogCapture capture;
        SCOPED_TRACE(c.name);
        ScopedProfile profile;
        FileSignatureGroup group = {0, c.entries};
        profile->fileSignatures = {1, c.entriesPerGroup, &group};
        EXPECT_EQ(c.matches, matchFileSignatures(capture.run(), path.c_str()));
    }
}

// Windows beyond 4 GB are reached with the high part of the position. The
// files are sparse.
TEST_F(Signatures, FilesOfSeveralGigabytesAreExamined) {
    struct Case {
        const char* name;
        uint64_t size;
        uint32_t fromStart;
        uint32_t offset;
        uint64_t at;
        bool matches;
    };
    const Case cases[] = {
        {"3 GB, pattern near the end", 3000000000ull, 0, 200, 3000000000ull - 150, true},
        {"3 GB, pattern past the window", 3000000000ull, 0, 200, 3000000000ull - 300, false},
        {"5 GB, pattern near the end", 5000000000ull, 0, 200, 5000000000ull - 150, true},
        {"5 GB, pattern at the start", 5000000000ull, 1, 65530, 65540, true},
    };
    const FileSignatureEntry& drevokEntry = drevokProfile.fileSignatures.groups[0].entries[0];
    TempFolder folder;
    std::string pattern = plainFilePattern();
    for (const Case& c : cases) {
        LogCapture capture;
        SCOPED_TRACE(c.name);
        std::string path = folder.file("large.bin");
        {
            UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
            LARGE_INTEGER position;
            position.QuadPart = static_cast<LONGLONG>(c.size);
            ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN));
            ASSERT_TRUE(SetEndOfFile(file.get()));
            position.QuadPart = static_cast<LONGLONG>(c.at);
            ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN));
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file.get(), pattern.data(), 64, &written, nullptr));
        }
        ScopedProfile profile;
        FileSignatureEntry entry = drevokEntry;
        entry.fromStart = c.fromStart;
        entry.offset = c.offset;
        FileSignatureGroup group = {c.fromStart ? 0u : 1000u, &entry};
        profile->fileSignatures = {1, 1, &group};
        EXPECT_EQ(c.matches, matchFileSignatures(capture.run(), path.c_str()));
        DeleteFileA(path.c_str());
    }
}

// A window longer than one read is read in parts that overlap by the pattern's
// length less one: a match across two parts, and one at the window's last
// position, are found; nothing outside the window is.
TEST_F(Signatures, WindowsLongerThanOneReadAreSearchedAcrossReads) {
    const uint32_t windowStart = 100;
    const uint32_t windowLength = 3 * kSignatureReadRoom;
    const std::string pattern = plainFilePattern();
    const int64_t read = kSignatureReadRoom;
    const int64_t length = static_cast<int64_t>(pattern.size());
    const int64_t last = windowLength - length;
    struct Case {
        const char* name;
        int64_t at;  // from the window's start
        bool matches;
    };
    const Case cases[] = {
        {"last position wholly in the first read", read - length, true},
        {"across the first read's end by one byte", read - length + 1, true},
        {"starting at the first read's last byte", read - 1, true},
        {"starting at the second read's first byte", read, true},
        {"the window's last position", last, true},
        {"one byte past the window", last + 1, false},
        {"one byte before the window", -1, false},
    };
    ScopedProfile profile;
    FileSignatureEntry entry = drevokProfile.fileSignatures.groups[0].entries[0];
    entry.fromStart = 1;
    entry.offset = windowStart;
    entry.windowLength = windowLength;
    FileSignatureGroup group = {0, &entry};
    profile->fileSignatures = {1, 1, &group};
    TempFolder folder;
    std::string path = folder.file("long-window.bin");
    for (const Case& c : cases) {
        LogCapture capture;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeInfected(path, windowStart + windowLength + 100, pattern,
                                  static_cast<uint32_t>(windowStart + c.at)));
        EXPECT_EQ(c.matches, matchFileSignatures(capture.run(), path.c_str()));
    }
}

TEST_F(Signatures, AFileHeldForWritingIsNotOpenedAndNothingIsLogged) {
    TempFolder folder;
    LogCapture capture;
    std::string path = folder.file("held.bin");
    ASSERT_TRUE(writeInfectedSmall(path));
    ASSERT_TRUE(matchFileSignatures(capture.run(), path.c_str()));
    for (const char* sharing : {"write", "none"}) {
        SCOPED_TRACE(sharing);
        HeldFile holder(path, sharing);
        ASSERT_TRUE(holder.held());
        EXPECT_FALSE(matchFileSignatures(capture.run(), path.c_str()));
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Signatures, OverlongPathsAreReportedAsNotScanned) {
    LogCapture capture;
    std::string path = "C:\\" + std::string(257, 'p');
    EXPECT_FALSE(matchFileSignatures(capture.run(), path.c_str()));
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("The file \"" + path + "\" could not be scanned.", lines[0]);
}

}  // namespace
