// The engine adapter in a program without a definitions archive, as the
// product is built.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineAdapter.h"
#include "engine/EngineTestSupport.h"

namespace {

TEST(EngineWithoutArchive, AnEmptyArchiveIsWrittenNothingLoadsAndTheFolderGoes) {
    TemporaryFolderOverride temporary;
    TempFolder files;
    const std::string marked = files.file("marked.txt");
    ASSERT_TRUE(writeFile(marked, "KEVTEST-INFECTED"));
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
        const std::string defs = temporary.definitions();
        ASSERT_NE("", defs);
        EXPECT_EQ(std::vector<std::string>{"defs.dat"}, filesUnder(defs));
        EXPECT_EQ("", readFile(defs + "\\defs.dat"));
        char threat[kThreatNameRoom] = "poison";
        EXPECT_FALSE(adapter.checkFile(marked.c_str(), threat));
        EXPECT_STREQ("", threat);
        EXPECT_TRUE(adapter.repairFile(marked.c_str()));
        adapter.closeEngine();
    }
    EXPECT_EQ("", temporary.definitions());
    EXPECT_EQ(std::vector<std::string>{}, filesUnder(temporary.path()));
}

// A library in a definitions folder that this run did not make is neither
// loaded (the control library stand-in logs its own loading) nor deleted.
TEST(EngineWithoutArchive, ALibraryLeftInTheFolderIsNotLoaded) {
    TemporaryFolderOverride temporary;
    const std::string left = temporary.path() + "\\defs";
    CreateDirectoryA(left.c_str(), nullptr);
    const std::string planted = left + "\\kevapi32.dll";
    ASSERT_TRUE(CopyFileA(labProgram("kevap_recorder.dll").c_str(), planted.c_str(), FALSE));
    DeleteFileA("C:\\lab\\kevap.log");
    {
        EngineAdapter adapter;
        adapter.loadEngine(0, 0, 0);
    }
    EXPECT_FALSE(fileExists("C:\\lab\\kevap.log"));
    EXPECT_EQ(std::vector<std::string>{"defs\\kevapi32.dll"}, filesUnder(temporary.path()));
}

TEST(EngineWithoutArchive, TheProductCarriesNoArchive) {
    UniqueLibrary product(
        LoadLibraryExA(labProgram("remedex.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(product) << GetLastError();
    EXPECT_EQ(nullptr, FindResourceA(product.get(), MAKEINTRESOURCEA(149), "KEVAPI"));
    // The test program's own resources are found the same way.
    UniqueLibrary self(
        LoadLibraryExA(labProgram("engine_tests.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(self);
    EXPECT_NE(nullptr, FindResourceA(self.get(), "INFOZIP", MAKEINTRESOURCEA(10)));
}

}  // namespace
