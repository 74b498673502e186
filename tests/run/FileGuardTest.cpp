// The action layer never removes a Windows system file, whichever step asks,
// and replaces one only by a whole file; the same name in another folder is
// handled as usual.
#include <gtest/gtest.h>

#include <string>

#include "files/FileTestSupport.h"
#include "run/MachineActions.h"
#include "support/LabFiles.h"

namespace {

// Each step that would take the file away from its path; `other` is a free
// path in another folder.
struct Removal {
    const char* step;
    bool (*act)(MachineActions& actions, const char* path, const char* other);
    bool now;  // carried out at once (else at the next start of Windows)
};

const Removal kRemovals[] = {
    {"delete", [](MachineActions& a, const char* p, const char*) { return a.deleteFile(p); }, true},
    {"move away", [](MachineActions& a, const char* p, const char* o) { return a.moveFile(p, o); },
     true},
    {"delete at the restart",
     [](MachineActions& a, const char* p, const char*) { return a.deleteAtRestart(p); }, false},
    {"move away at the restart",
     [](MachineActions& a, const char* p, const char* o) { return a.replaceAtRestart(o, p); },
     false},
};

class FileGuard : public FileTest {};

TEST_F(FileGuard, NoStepRemovesAWindowsSystemFile) {
    const std::string critical = systemFolder() + "\\" + unshippedCriticalName();
    for (const Removal& removal : kRemovals) {
        SCOPED_TRACE(removal.step);
        TempFolder folder;
        const std::string other = folder.file("moved.bin");
        PlantedFile file(critical, "system");
        MachineActions actions;
        EXPECT_FALSE(removal.act(actions, critical.c_str(), other.c_str()));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        EXPECT_EQ("system", readFile(critical));
        EXPECT_FALSE(fileExists(other));
        EXPECT_EQ(1u, actions.changesRefused());
        EXPECT_EQ(0u, actions.changesMade());
    }
}

// Compared by full path: the same name in another folder, or in other letter
// case in the system folder, is judged as what it is.
TEST_F(FileGuard, TheSameNameElsewhereIsRemovedAsUsual) {
    for (const Removal& removal : kRemovals) {
        if (!removal.now) continue;  // scheduling at the restart has lab tests of its own
        SCOPED_TRACE(removal.step);
        TempFolder folder;
        const std::string elsewhere = folder.file(unshippedCriticalName());
        const std::string other = folder.file("moved.bin");
        PlantedFile file(elsewhere, "plain");
        MachineActions actions;
        EXPECT_TRUE(removal.act(actions, elsewhere.c_str(), other.c_str()));
        EXPECT_FALSE(fileExists(elsewhere));
        EXPECT_EQ(0u, actions.changesRefused());
    }
    std::string upper = systemFolder() + "\\" + unshippedCriticalName();
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    PlantedFile file(upper, "system");
    MachineActions actions;
    EXPECT_FALSE(actions.deleteFile(upper.c_str()));
    EXPECT_TRUE(fileExists(upper));
}

// A whole file takes its place: on NT in one step, the old file gone at once;
// on the 95 family the old file steps aside first and the caller removes it.
// In use, it stays as it was.
TEST_F(FileGuard, AWindowsSystemFileIsReplacedOnlyByAWholeFile) {
    const std::string folder = systemFolder();
    const std::string critical = folder + "\\" + unshippedCriticalName();
    for (bool inUse : {false, true}) {
        SCOPED_TRACE(inUse ? "in use" : "free");
        PlantedFile file(critical, "infected");
        PlantedFile fresh(folder + "\\rmxguard.tmp", "clean");
        MachineActions actions;
        char aside[MAX_PATH] = "left over";
        bool replaced;
        if (inUse) {
            HeldFile holder(critical, "none");
            ASSERT_TRUE(holder.held());
            replaced =
                actions.replaceFile(folder.c_str(), critical.c_str(), fresh.path().c_str(), aside);
        } else {
            replaced =
                actions.replaceFile(folder.c_str(), critical.c_str(), fresh.path().c_str(), aside);
        }
        EXPECT_EQ(!inUse, replaced);
        EXPECT_EQ(inUse ? "infected" : "clean", readFile(critical));
        EXPECT_EQ(inUse, fileExists(fresh.path()));
        if (inUse || platformInfo.isNT) {
            EXPECT_STREQ("", aside);
        } else {
            EXPECT_EQ("infected", readFile(aside));
            DeleteFileA(aside);
        }
        EXPECT_EQ(0u, actions.changesRefused());
    }
}

}  // namespace
