// The definitions archive reader against archives made by Info-ZIP's zip and
// Python's zipfile, and against hostile ones (tests/engine/make_archives.py),
// all held as resources of this program.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/DefinitionsArchive.h"
#include "engine/EngineTestSupport.h"
#include "engine/ZipReader.h"

namespace {

std::string archiveBytes(const char* name) { return resourceBytes(RT_RCDATA, name); }

const char* const kEscapes[] = {
    "escape-dotdot.txt",     "escape-absolute.txt", "escape-backslash.txt",   "escape-drive.txt",
    "escape-drive-root.txt", "escape-nested.txt",   "escape-backslashes.txt", "escape-dots.txt",
};

// Every place an escaping name could have reached.
std::vector<std::string> escapedFiles(const std::string& work) {
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string places[] = {"C:", "C:\\lab", "C:\\lab\\tmp", current, work};
    std::vector<std::string> found;
    for (const std::string& place : places)
        for (const char* name : kEscapes)
            if (fileExists(place + "\\" + name)) found.push_back(place + "\\" + name);
    return found;
}

TEST(ZipExtraction, GoodEntriesAreExtractedAndNothingLeavesTheFolder) {
    struct Case {
        const char* archive;
        std::vector<std::string> files;  // as extracted; each holds entryContent, empty.* nothing
    };
    const Case cases[] = {
        {"INFOZIP", {"deflated.txt", "empty.txt", "folder\\nested\\deep.txt", "stored.txt"}},
        {"INFOZIP_STREAMED", {"streamed.txt", "sub\\streamed.txt"}},
        {"PYTHON", {"deflated.bin", "empty.bin", "stored.bin", "sub\\deeper\\c.bin"}},
        {"PYTHON_DESCRIBED", {"described.bin"}},
        {"HOSTILE_NAMES", {"good.txt"}},
        {"HOSTILE_TRUNCATED", {}},
        {"HOSTILE_BAD_CRC", {"good.txt"}},
        {"HOSTILE_COUNT_LIES", {"good.txt", "second.txt"}},
        {"HOSTILE_LARGER_THAN_DECLARED", {"good.txt"}},
        {"HOSTILE_COMPRESSED_SIZE_LIES", {"good.txt"}},
        {"HOSTILE_PAST_THE_END", {"good.txt"}},
        {"HOSTILE_NAME_PAST_THE_DIRECTORY", {"good.txt"}},
        {"HOSTILE_DIRECTORY_PAST_THE_END", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        TempFolder work;
        const std::string archive = work.file("archive.zip");
        const std::string bytes = archiveBytes(c.archive);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(writeFile(archive, bytes));
        const std::string defs = work.file("defs");
        CreateDirectoryA(defs.c_str(), nullptr);

        ExtractedFiles extracted;
        extractArchive(archive.c_str(), defs + "\\", extracted);

        EXPECT_EQ(c.files, filesUnder(defs));
        for (const std::string& file : c.files) {
            std::string stored = file;
            std::replace(stored.begin(), stored.end(), '\\', '/');
            bool empty = stored.rfind("empty.", 0) == 0;
            EXPECT_EQ(empty ? std::string() : entryContent(stored), readFile(defs + "\\" + file))
                << file;
        }
        std::vector<std::string> outside = filesUnder(work.path());
        outside.erase(
            std::remove_if(outside.begin(), outside.end(),
                           [](const std::string& f) { return f.rfind("defs\\", 0) == 0; }),
            outside.end());
        EXPECT_EQ(std::vector<std::string>{"archive.zip"}, outside);
        EXPECT_EQ(std::vector<std::string>{}, escapedFiles(work.path()));

        // The record names exactly what was written, and removing it empties the folder.
        std::vector<std::string> written;
        for (const std::string& file : extracted.files)
            written.push_back(file.substr(defs.size() + 1));
        std::sort(written.begin(), written.end());
        EXPECT_EQ(c.files, written);
        removeExtracted(extracted);
        EXPECT_EQ(std::vector<std::string>{}, filesUnder(defs));
        EXPECT_EQ(std::vector<std::string>{}, foldersUnder(defs));
    }
}

TEST(ZipExtraction, AnArchiveThatCannotBeReadExtractsNothing) {
    TempFolder work;
    const std::string defs = work.file("defs");
    CreateDirectoryA(defs.c_str(), nullptr);
    ASSERT_TRUE(writeFile(work.file("empty.zip"), ""));
    ASSERT_TRUE(writeFile(work.file("text.zip"), "not an archive at all"));
    for (const char* archive : {"empty.zip", "text.zip", "missing.zip"}) {
        SCOPED_TRACE(archive);
        ExtractedFiles extracted;
        extractArchive(work.file(archive).c_str(), defs + "\\", extracted);
        EXPECT_TRUE(extracted.files.empty());
        EXPECT_EQ(std::vector<std::string>{}, filesUnder(defs));
    }
}

// A stream that inflates beyond the declared size hands on no byte past it
// (the extraction then throws what it received away).
TEST(ZipReader, NeverHandsOnMoreThanTheDeclaredSize) {
    struct CountingSink final : zip::Sink {
        bool write(const uint8_t*, size_t count) override {
            received += count;
            return true;
        }
        size_t received = 0;
    };
    const std::string archive = archiveBytes("HOSTILE_LARGER_THAN_DECLARED");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    std::vector<zip::Entry> entries;
    ASSERT_TRUE(zip::readDirectory(bytes, archive.size(), entries));
    ASSERT_EQ(2u, entries.size());
    ASSERT_EQ("big.txt", entries[0].name);
    // The archive declares 100 bytes; its deflate stream holds more.
    EXPECT_EQ(100u, entries[0].size);
    CountingSink sink;
    EXPECT_EQ(zip::Extraction::tooLarge, zip::extract(bytes, archive.size(), entries[0], sink));
    EXPECT_EQ(100u, sink.received);
}

TEST(ZipNames, OnlyNamesThatStayInsideTheFolderAreSafe) {
    struct Row {
        const char* name;
        bool safe;
    } const rows[] = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub\\deeper\\a.txt", true},
        {"sub/", true},
        {".hidden", true},
        {"a..b", true},
        {"com10.txt", true},
        {"console.txt", true},
        {"", false},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a/.../b", false},
        {". ./a", false},
        {"a/ ../b", false},
        {"./a", false},
        {"/a", false},
        {"\\a", false},
        {"\\\\server\\share\\a", false},
        {"C:a", false},
        {"a/C:/b", false},
        {"a.txt:stream", false},
        {"a//b", false},
        {"NUL", false},
        {"sub/con.txt", false},
        {"Aux ", false},
        {"com1", false},
        {"LPT9.log", false},
        {"prn/a", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.safe, zip::isSafeName(row.name));
    }
    // A NUL would cut the name short when it becomes a path: another file.
    EXPECT_FALSE(zip::isSafeName(std::string("a\0b", 3)));
}

}  // namespace
