// The definitions archive reader against archives made by Info-ZIP's zip and
// Python's zipfile, and against hostile ones (tests/engine/make_archives.py),
// all held as resources of this program.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/ArchivePlan.h"
#include "engine/DefinitionsArchive.h"
#include "engine/EngineTestSupport.h"
#include "engine/ZipReader.h"
#include "platform/UniqueHandle.h"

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

// Unpacks the archive bytes into a fresh, empty "defs" folder of `work`.
Unpacking unpackInto(const TempFolder& work, const std::string& bytes, ExtractedFiles& written) {
    const std::string defs = work.file("defs");
    CreateDirectoryA(defs.c_str(), nullptr);
    return unpackDefinitions(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             defs + "\\", written);
}

TEST(ZipExtraction, GoodEntriesAreExtractedAndNothingLeavesTheFolderOrIsReplaced) {
    struct Case {
        const char* archive;
        Unpacking outcome;
        std::vector<std::string> files;  // as extracted besides defs.dat; each holds
                                         // entryContent, empty.* nothing
    };
    const Case cases[] = {
        {"INFOZIP",
         Unpacking::done,
         {"deflated.txt", "empty.txt", "folder\\nested\\deep.txt", "stored.txt"}},
        {"INFOZIP_STREAMED", Unpacking::done, {"streamed.txt", "sub\\streamed.txt"}},
        {"PYTHON",
         Unpacking::done,
         {"deflated.bin", "empty.bin", "stored.bin", "sub\\deeper\\c.bin"}},
        {"PYTHON_DESCRIBED", Unpacking::done, {"described.bin"}},
        {"HOSTILE_NAMES", Unpacking::done, {"good.txt"}},
        {"HOSTILE_TRUNCATED", Unpacking::refused, {}},
        {"HOSTILE_BAD_CRC", Unpacking::done, {"good.txt"}},
        {"HOSTILE_COUNT_LIES", Unpacking::done, {"good.txt", "second.txt"}},
        {"HOSTILE_LARGER_THAN_DECLARED", Unpacking::done, {"good.txt"}},
        // The lying compressed size reaches into the next entry's header.
        {"HOSTILE_COMPRESSED_SIZE_LIES", Unpacking::done, {}},
        {"HOSTILE_PAST_THE_END", Unpacking::refused, {}},  // declares 2 GiB
        {"HOSTILE_NAME_PAST_THE_DIRECTORY", Unpacking::done, {"good.txt"}},
        {"HOSTILE_DIRECTORY_PAST_THE_END", Unpacking::refused, {}},
        // Beyond the budget: refused whole, good entries included.
        {"HOSTILE_DECLARES_4GIB", Unpacking::refused, {}},
        {"HOSTILE_RECORDS_SHARE_A_STREAM", Unpacking::refused, {}},
        {"HOSTILE_TOO_MANY_RECORDS", Unpacking::refused, {}},
        {"HOSTILE_TOO_MANY_FOLDERS", Unpacking::refused, {}},
        // A later entry never replaces an earlier one, nor the archive's copy.
        {"HOSTILE_CASE_TWIN_ENCRYPTED", Unpacking::done, {"kevapi32.dll"}},
        {"HOSTILE_DOT_TWIN_BAD_CRC", Unpacking::done, {"kevapi32.dll"}},
        {"HOSTILE_FOLDED_NAMES", Unpacking::done, {"Folder\\x.txt", "a.txt", "good.txt", "plain"}},
        {"HOSTILE_DEVICES", Unpacking::done, {"good.txt"}},
        {"HOSTILE_RECORDS_SHARE_AN_ENTRY", Unpacking::done, {"good.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        TempFolder work;
        const std::string bytes = archiveBytes(c.archive);
        ASSERT_FALSE(bytes.empty());
        const std::string defs = work.file("defs");

        ExtractedFiles written;
        EXPECT_EQ(c.outcome, unpackInto(work, bytes, written));

        std::vector<std::string> expected = c.files;
        expected.push_back("defs.dat");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, filesUnder(defs));
        EXPECT_EQ(bytes, readFile(defs + "\\defs.dat"));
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
        EXPECT_EQ(std::vector<std::string>{}, outside);
        EXPECT_EQ(std::vector<std::string>{}, escapedFiles(work.path()));

        // The record names exactly what was written, and removing it empties the folder.
        std::vector<std::string> recorded;
        for (const std::string& file : written.files)
            recorded.push_back(file.substr(defs.size() + 1));
        std::sort(recorded.begin(), recorded.end());
        EXPECT_EQ(expected, recorded);
        removeExtracted(written);
        EXPECT_EQ(std::vector<std::string>{}, filesUnder(defs));
        EXPECT_EQ(std::vector<std::string>{}, foldersUnder(defs));
    }
}

// 1,900 files at the bottom of 20 chains of folders 100 deep, each folder
// named again by every file below it: every folder is planned once, after the
// one it lies in.
TEST(ZipExtraction, ManyFilesDeepInFoldersPlanEachFolderOnce) {
    const size_t tops = 20, levels = 100, filesEach = 95;
    const std::string bytes = archiveBytes("HOSTILE_DEEP_FOLDERS");
    const uint8_t* archive = reinterpret_cast<const uint8_t*>(bytes.data());
    std::vector<zip::Entry> entries;
    ASSERT_TRUE(zip::readDirectory(archive, bytes.size(), entries));
    ASSERT_EQ(tops * filesEach, entries.size());

    TempFolder work;
    const std::string defs = work.file("defs");
    const size_t room = MAX_PATH - 2 - defs.size();
    zip::Plan plan = zip::planExtraction(archive, bytes.size(), entries, room, {"defs.dat"});
    ASSERT_TRUE(plan.accepted);
    EXPECT_EQ(tops * filesEach, plan.files.size());
    ASSERT_EQ(tops * levels, plan.folders.size());
    std::set<std::string> planned;
    for (const std::string& folder : plan.folders) {
        SCOPED_TRACE(folder);
        size_t parent = folder.rfind('\\');
        if (parent != std::string::npos) {
            EXPECT_EQ(1u, planned.count(folder.substr(0, parent)));
        }
        EXPECT_TRUE(planned.insert(folder).second);
    }
}

TEST(ZipExtraction, AnArchiveThatCannotBeReadExtractsNothing) {
    for (const char* bytes : {"", "not an archive at all"}) {
        SCOPED_TRACE(bytes);
        TempFolder work;
        ExtractedFiles written;
        EXPECT_EQ(Unpacking::refused, unpackInto(work, bytes, written));
        EXPECT_EQ(std::vector<std::string>{"defs.dat"}, filesUnder(work.file("defs")));
        EXPECT_EQ(1u, written.files.size());
    }
}

// The copy of the archive is made new: an existing file is never replaced.
TEST(ZipExtraction, AnExistingArchiveCopyStopsEverything) {
    TempFolder work;
    const std::string defs = work.file("defs");
    CreateDirectoryA(defs.c_str(), nullptr);
    ASSERT_TRUE(writeFile(defs + "\\defs.dat", "someone else's"));
    ExtractedFiles written;
    EXPECT_EQ(Unpacking::noArchiveFile, unpackInto(work, archiveBytes("INFOZIP"), written));
    EXPECT_EQ(std::vector<std::string>{"defs.dat"}, filesUnder(defs));
    EXPECT_EQ("someone else's", readFile(defs + "\\defs.dat"));
    EXPECT_TRUE(written.files.empty());
}

// The library is loaded only from a file whose bytes are the entry's own.
TEST(ZipExtraction, AHeldFileIsCheckedAgainstItsEntry) {
    const std::string bytes = archiveBytes("INFOZIP");
    const std::string content = entryContent("deflated.txt");
    struct Row {
        const char* note;
        std::string held;
        const char* entry;
        bool holds;
    } const rows[] = {
        {"the entry's bytes", content, "deflated.txt", true},
        {"named in other letters", content, "DEFLATED.TXT", true},
        {"one byte changed", content.substr(0, content.size() - 1) + "?", "deflated.txt", false},
        {"one byte more", content + "?", "deflated.txt", false},
        {"one byte less", content.substr(0, content.size() - 1), "deflated.txt", false},
        {"an entry the archive lacks", content, "kevapi32.dll", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        TempFolder work;
        ASSERT_TRUE(writeFile(work.file("held"), row.held));
        UniqueFile held(CreateFileA(work.file("held").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(row.holds, holdsEntry(held.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size(), work.file("defs") + "\\", row.entry));
    }
}

// A stream that inflates beyond the declared size hands on no byte past it
// (the extraction then throws what it received away).
struct CountingSink final : zip::Sink {
    bool write(const uint8_t*, size_t count) override {
        received += count;
        return true;
    }
    size_t received = 0;
};

TEST(ZipReader, NeverHandsOnMoreThanTheDeclaredSize) {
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

// Unpacking refuses this entry already for reaching into its neighbour; read
// alone, its stream inflates whole and its CRC-32 holds, and only the size
// check refuses it.
TEST(ZipReader, ACompressedSizeBeyondTheStreamIsRefused) {
    const std::string archive = archiveBytes("HOSTILE_COMPRESSED_SIZE_LIES");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    std::vector<zip::Entry> entries;
    ASSERT_TRUE(zip::readDirectory(bytes, archive.size(), entries));
    ASSERT_EQ("loose.txt", entries[0].name);
    CountingSink sink;
    EXPECT_EQ(zip::Extraction::corrupt, zip::extract(bytes, archive.size(), entries[0], sink));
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
        {"COM0", false},
        {"lpt0.txt", false},
        {"COM\xb9", false},
        {"lpt\xb2.log", false},
        {"com\xb3 ", false},
        {"CLOCK$", false},
        {"clock$.txt", false},
        {"CONIN$", false},
        {"conout$.log", false},
        {"sub/CONOUT$/a", false},
        {"com\xb4", true},
        {"clock", true},
        {"conin", true},
        {"conin$$", true},
        {"lpt10", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.safe, zip::isSafeName(row.name));
    }
    // A NUL would cut the name short when it becomes a path: another file.
    EXPECT_FALSE(zip::isSafeName(std::string("a\0b", 3)));
}

}  // namespace
