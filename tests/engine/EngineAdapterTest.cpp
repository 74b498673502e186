// The engine adapter's life in a test build whose definitions archive holds the
// stand-in engine (tests/fixtures/fake_kevengine.cpp), kevapi32.dll, virus.def
// and data/names.def.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/DefinitionsArchive.h"
#include "engine/DefinitionsFolder.h"
#include "engine/EngineAdapter.h"
#include "engine/EngineTestSupport.h"
#include "engine/FolderAccess.h"
#include "engine/Junction.h"
#include "platform/PlatformInfo.h"
#include "platform/PrivateFolderSecurity.h"
#include "support/SlotOverride.h"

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

    TemporaryFolderOverride temporary_;
};

TEST_F(EngineAdapterLife, UnpacksLoadsAndInitialisesThenRemovesEverything) {
    {
        EngineAdapter adapter;
        adapter.loadEngine(7, 8, 9);
        const std::string defs = temporary_.definitions();
        ASSERT_NE("", defs);
        EXPECT_EQ(kUnpacked, filesUnder(defs));
        EXPECT_EQ(resourceBytes("KEVAPI", MAKEINTRESOURCEA(149)), readFile(defs + "\\defs.dat"));
        EXPECT_EQ(entryContent("data/names.def"), readFile(defs + "\\data\\names.def"));
        const std::vector<std::string> loaded = {"load", "init " + defs + "\\ 7 8 9 1 1"};
        EXPECT_EQ(loaded, engineLog());
    }
    const std::vector<std::string> ended = {"close engine outstanding 0", "unload"};
    std::vector<std::string> log = engineLog();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(ended, std::vector<std::string>(log.begin() + 2, log.end()));
    EXPECT_EQ("", temporary_.definitions());
    EXPECT_EQ(std::vector<std::string>{}, filesUnder(temporary_.path()));
}

// Whoever can write to the temporary folder may have put things there first:
// under the old fixed name, and under the names the run will try (a fixed seed
// makes them known here). None of them is used or deleted.
class PlantedBeforehand : public EngineAdapterLife {
protected:
    static constexpr uint32_t kSeed = 0x5EED0000;
    static uint32_t fixedSeed() { return kSeed; }

    // The folder the run made at `attempt`, from the stand-in engine's log.
    void expectRunIn(uint32_t attempt) {
        const std::string made = temp_ + definitionsFolderName(kSeed, attempt);
        EXPECT_EQ(kUnpacked, filesUnder(made));
        ASSERT_FALSE(engineLog().empty());
        EXPECT_EQ("init " + made + "\\ 0 0 0 1 1", engineLog().back());
    }

    const std::string temp_ = temporary_.path() + "\\";
    SlotOverride<decltype(definitionsFolderSeed::seed)> seed_{definitionsFolderSeed::seed,
                                                              fixedSeed};
};

TEST_F(PlantedBeforehand, FoldersFilesAndLibrariesAreNeitherUsedNorDeleted) {
    const std::string library = labProgram("kevap_recorder.dll");  // logs its own loading
    DeleteFileA("C:\\lab\\kevap.log");
    CreateDirectoryA((temp_ + "defs").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(library.c_str(), (temp_ + "defs\\kevapi32.dll").c_str(), FALSE));
    ASSERT_TRUE(writeFile(temp_ + "defs\\virus.def", "old definitions"));
    const std::string asFile = temp_ + definitionsFolderName(kSeed, 0);
    ASSERT_TRUE(writeFile(asFile, "a file"));
    const std::string asFolder = temp_ + definitionsFolderName(kSeed, 1);
    CreateDirectoryA(asFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(library.c_str(), (asFolder + "\\kevapi32.dll").c_str(), FALSE));
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        EXPECT_TRUE(adapter.isOn());
        expectRunIn(2);
    }
    EXPECT_FALSE(fileExists("C:\\lab\\kevap.log"));
    std::vector<std::string> planted = {"defs\\kevapi32.dll", "defs\\virus.def",
                                        definitionsFolderName(kSeed, 0),
                                        definitionsFolderName(kSeed, 1) + "\\kevapi32.dll"};
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(planted, filesUnder(temporary_.path()));
    EXPECT_EQ("old definitions", readFile(temp_ + "defs\\virus.def"));
    EXPECT_EQ("a file", readFile(asFile));
}

TEST_F(PlantedBeforehand, AJunctionIsNeitherFollowedNorDeleted) {
    TempFolder target;
    ASSERT_TRUE(writeFile(target.file("marker.txt"), "the junction's target"));
    const std::string junction = temp_ + definitionsFolderName(kSeed, 0);
    std::string whyNot;
    if (!makeJunction(junction, target.path(), whyNot)) GTEST_SKIP() << whyNot;
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        expectRunIn(1);
    }
    EXPECT_EQ(std::vector<std::string>{"marker.txt"}, filesUnder(target.path()));
    DWORD attributes = GetFileAttributesA(junction.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        << "the junction is gone: " << attributes;
    removeJunction(junction);
}

TEST_F(EngineAdapterLife, WithTheLibraryLoadedTheArchiveIsNeitherWrittenNorExtractedAgain) {
    EngineAdapter adapter;
    adapter.loadEngine(0, 0, 0);
    const std::string defs = temporary_.definitions();
    ASSERT_TRUE(writeFile(defs + "\\defs.dat", "changed"));
    ASSERT_TRUE(DeleteFileA((defs + "\\virus.def").c_str()));
    adapter.loadEngine(1, 2, 3);
    EXPECT_EQ("changed", readFile(defs + "\\defs.dat"));
    EXPECT_FALSE(fileExists(defs + "\\virus.def"));
    std::vector<std::string> log = engineLog();
    EXPECT_EQ(1u, linesStartingWith(log, "load"));
    EXPECT_EQ(2u, linesStartingWith(log, "init "));
    EXPECT_EQ("init " + defs + "\\ 1 2 3 1 1", log.back());
}

// The clean-up deletes only what the run wrote: anything else keeps the folder.
TEST_F(EngineAdapterLife, AFileTheRunDidNotWriteStaysAndKeepsTheFolder) {
    std::string defs;
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        defs = temporary_.definitions();
        ASSERT_TRUE(writeFile(defs + "\\kept.txt", "not the run's"));
        adapter.closeEngine();
    }
    EXPECT_EQ(std::vector<std::string>{"kept.txt"}, filesUnder(defs));
    EXPECT_EQ(std::vector<std::string>{}, foldersUnder(defs));
}

// The descriptor the folder is made with: the Administrators group and the
// account the run is under, inherited by everything inside, nothing from above.
TEST(PrivateFolderSecurity, GrantsAdministratorsAndTheRunsAccountAlone) {
    if (!runningOnNT()) GTEST_SKIP() << "the 95 family has no file security";
    PrivateFolderSecurity security;
    ASSERT_TRUE(security.build()) << GetLastError();
    ASSERT_NE(nullptr, security.attributes());
    FolderAccess access = describeAccess(security.attributes()->lpSecurityDescriptor);
    ASSERT_TRUE(access.read) << access.error;
    EXPECT_TRUE(access.protectedFromAbove) << access.text;
    const std::vector<std::string> expected = {"Administrators", "run's account"};
    EXPECT_EQ(expected, access.fullControlInherited) << access.text;
    EXPECT_EQ(0u, access.others) << access.text;
}

// The folder as the file system reports it while the engine is loaded: no one
// else has an entry (a folder made with the default security would give
// Everyone one). Wine keeps no descriptor of a file, only what its Unix mode
// can say: the owner's entry, and none for Everyone.
TEST_F(EngineAdapterLife, OnNTNoOneElseMayEnterTheFolder) {
    if (!runningOnNT()) GTEST_SKIP() << "the 95 family has no file security";
    EngineAdapter adapter;
    adapter.loadEngine(0, 0, 0);
    FolderAccess access = folderAccess(temporary_.definitions());
    ASSERT_TRUE(access.read) << access.error;
    EXPECT_EQ(0u, access.others) << access.text;
    FolderAccess beside = folderAccess(temporary_.path());
    ASSERT_TRUE(beside.read) << beside.error;
    EXPECT_NE(0u, beside.others) << "the temporary folder itself is open to others: "
                                 << beside.text;
}

// The temporary folder is short enough for its own 260 characters, too long
// for a definitions folder and "kevapi32.dll" behind it.
TEST(EngineAdapterPaths, ATemporaryFolderTooLongForTheDefinitionsLeavesTheEngineOff) {
    clearEngineLog();
    TemporaryFolderOverride temporary(240);  // 241 characters with its backslash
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

// A disk that fills up while the archive is unpacked: everything written is
// deleted again at once, and nothing is loaded.
TEST_F(EngineAdapterLife, ADiskThatFillsUpLeavesTheEngineOffAndGivesTheRoomBack) {
    FillingDisk disk(20000);  // the archive's copy fits, the library does not
    EngineAdapter adapter;
    adapter.loadEngine(0, 0, 0);
    EXPECT_FALSE(adapter.isOn());
    EXPECT_EQ(0u, disk.room());
    EXPECT_EQ(std::vector<std::string>{}, filesUnder(temporary_.definitions()));
    EXPECT_EQ(std::vector<std::string>{}, foldersUnder(temporary_.definitions()));
    EXPECT_EQ(std::vector<std::string>{}, engineLog());
}

}  // namespace
