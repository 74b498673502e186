// A test build whose definitions archive holds an engine library without
// _KEVEngineInit@24: the engine stays off for the whole walk.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "support/LogCapture.h"

namespace {

using EngineWithoutInit = FileTest;

TEST_F(EngineWithoutInit, EveryFileIsCleanAtTheEngineStage) {
    clearEngineLog();
    TemporaryFolderOverride temporary;
    TempFolder tree;
    const std::string marked = tree.file("marked.txt");
    ASSERT_TRUE(writeFile(marked, "KEVTEST-INFECTED"));
    ScopedProfile profile;
    profile->useScanningEngine = 1;
    profile->scanOnlyPath = tree.path().c_str();
    LogCapture capture;
    scanDrives(capture.run(), WalkSettings{0, nullptr, 0, nullptr});

    EXPECT_EQ(std::vector<std::string>{}, capture.lines());
    EXPECT_EQ(1u, capture.counters().filesScanned);
    EXPECT_EQ("KEVTEST-INFECTED", readFile(marked));
    // Loaded and unloaded, never called.
    const std::vector<std::string> loadedOnly = {"load", "unload"};
    EXPECT_EQ(loadedOnly, engineLog());
    EXPECT_EQ("", temporary.definitions());
    clearEngineLog();
}

}  // namespace
