// The engine adapter's life in a test build whose definitions archive holds the
// stand-in engine (tests/fixtures/fake_kevengine.cpp), kevapi32.dll, virus.def
// and data/names.def.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/EngineAdapter.h"
#include "engine/EngineTestSupport.h"

namespace {

const std::vector<std::string> kUnpacked = {"data\\names.def", "defs.dat", "kevapi32.dll",
                                            "virus.def"};

size_t linesStartingWith(const std::vector<std::string>& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

class EngineAdapterLife : public testing::Test {
protected:
    void SetUp() override { clearEngineLog(); }
    void TearDown() override { clearEngineLog(); }
    std::string defs(const std::string& file) const {
        return temporary_.definitions() + "\\" + file;
    }

    TemporaryFolderOverride temporary_;
};

TEST_F(EngineAdapterLife, UnpacksLoadsAndInitialisesThenRemovesEverything) {
    {
        EngineAdapter adapter;
        adapter.loadEngine(7, 8, 9);
        EXPECT_EQ(kUnpacked, filesUnder(temporary_.definitions()));
        EXPECT_EQ(resourceBytes("KEVAPI", MAKEINTRESOURCEA(149)), readFile(defs("defs.dat")));
        EXPECT_EQ(entryContent("data/names.def"), readFile(defs("data\\names.def")));
        const std::vector<std::string> loaded = {
            "load", "init " + temporary_.path() + "\\defs\\ 7 8 9 1 1"};
        EXPECT_EQ(loaded, engineLog());
    }
    const std::vector<std::string> ended = {"close engine outstanding 0", "unload"};
    std::vector<std::string> log = engineLog();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(ended, std::vector<std::string>(log.begin() + 2, log.end()));
    EXPECT_FALSE(folderExists(temporary_.definitions()));
}

TEST_F(EngineAdapterLife, AFolderLeftFromAnEarlierRunIsReusedAndEmptied) {
    CreateDirectoryA(temporary_.definitions().c_str(), nullptr);
    ASSERT_TRUE(writeFile(defs("virus.def"), "old definitions"));
    ASSERT_TRUE(writeFile(defs("old.tmp"), "left over"));
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        EXPECT_EQ(entryContent("virus.def"), readFile(defs("virus.def")));
        EXPECT_TRUE(fileExists(defs("old.tmp")));
        adapter.closeEngine();
    }
    EXPECT_FALSE(folderExists(temporary_.definitions()));
}

TEST_F(EngineAdapterLife, WithTheLibraryLoadedTheArchiveIsNeitherWrittenNorExtractedAgain) {
    EngineAdapter adapter;
    adapter.loadEngine(0, 0, 0);
    ASSERT_TRUE(writeFile(defs("defs.dat"), "changed"));
    ASSERT_TRUE(DeleteFileA(defs("virus.def").c_str()));
    adapter.loadEngine(1, 2, 3);
    EXPECT_EQ("changed", readFile(defs("defs.dat")));
    EXPECT_FALSE(fileExists(defs("virus.def")));
    std::vector<std::string> log = engineLog();
    EXPECT_EQ(1u, linesStartingWith(log, "load"));
    EXPECT_EQ(2u, linesStartingWith(log, "init "));
    EXPECT_EQ("init " + temporary_.path() + "\\defs\\ 1 2 3 1 1", log.back());
}

TEST_F(EngineAdapterLife, AReadOnlyFileKeepsTheFolder) {
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        ASSERT_TRUE(writeFile(defs("kept.txt"), "read-only"));
        SetFileAttributesA(defs("kept.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        adapter.closeEngine();
    }
    EXPECT_EQ(std::vector<std::string>{"kept.txt"}, filesUnder(temporary_.definitions()));
    EXPECT_EQ(std::vector<std::string>{}, foldersUnder(temporary_.definitions()));
    SetFileAttributesA(defs("kept.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The temporary folder is short enough for its own 260 characters, too long
// for "defs\kevapi32.dll" behind it.
TEST(EngineAdapterPaths, ATemporaryFolderTooLongForTheDefinitionsLeavesTheEngineOff) {
    clearEngineLog();
    TemporaryFolderOverride temporary(249);  // 250 characters with its backslash
    ASSERT_TRUE(folderExists(temporary.path()));
    char reported[MAX_PATH] = {};
    ASSERT_EQ(temporary.path().size() + 1, GetTempPathA(MAX_PATH, reported));

    TempFolder files;
    const std::string marked = files.file("marked.txt");
    ASSERT_TRUE(writeFile(marked, "KEVTEST-INFECTED"));
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        char threat[kThreatNameRoom];
        EXPECT_FALSE(adapter.checkFile(marked.c_str(), threat));
        adapter.closeEngine();
    }
    EXPECT_EQ(std::vector<std::string>{}, filesUnder(temporary.path()));
    EXPECT_EQ(std::vector<std::string>{}, foldersUnder(temporary.path()));
    EXPECT_EQ(std::vector<std::string>{}, engineLog());
}

}  // namespace
