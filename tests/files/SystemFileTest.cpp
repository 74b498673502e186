// Files Windows needs to start and log on are never deleted, whichever route
// meets them; the same names anywhere else are deleted as usual.
#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <string>
#include <vector>

#include "engine/EngineFileCallbacks.h"
#include "files/DriveWalk.h"
#include "files/DroppedFiles.h"
#include "files/FileDeletion.h"
#include "files/FileRepair.h"
#include "files/FileTestSupport.h"
#include "platform/CriticalPaths.h"
#include "platform/CriticalSystemFiles.h"
#include "support/LabFiles.h"

namespace {

// The routes by which a file is removed. Each takes the file's full path and,
// for the profile's dropped-file list, the entry that names it.
struct Route {
    const char* name;
    void (*remove)(RunState& run, const std::string& path, const std::string& entry);
};

void byDeletion(RunState& run, const std::string& path, const std::string&) {
    deleteWithRebootFallback(run, path.c_str());
}

void byDroppedFiles(RunState& run, const std::string&, const std::string& entry) {
    ScopedProfile profile;
    const char* const files[] = {entry.c_str(), nullptr};
    profile->droppedFiles = files;
    removeDroppedFiles(run);
}

// A repair record applies, but no repaired copy can be written: the file is
// handed to deletion.
void byFailedRepair(RunState& run, const std::string& path, const std::string&) {
    RepairProfile profile(nullptr, plainBodyPattern().substr(0, 16), "", "++");
    TempFolder temporary;
    std::string missing = temporary.file("no-such-folder");
    ScopedEnvironmentVariable tmp("TMP", missing);
    ScopedEnvironmentVariable temp("TEMP", missing);
    EXPECT_EQ(RepairOutcome::Failed, repairBySignature(run, path.c_str()));
}

void byWalk(RunState& run, const std::string& path, const std::string&) {
    std::string folder = path.substr(0, path.rfind('\\'));
    scanFolder(run, WalkSettings{0, nullptr, 0, nullptr}, folder.c_str());
}

const Route kRoutes[] = {
    {"deletion", byDeletion},
    {"dropped files", byDroppedFiles},
    {"failed repair", byFailedRepair},
    {"walk", byWalk},
};

// The lines of the capture that name the path.
std::vector<std::string> linesNaming(LogCapture& capture, const std::string& path) {
    std::vector<std::string> found;
    for (const std::string& line : capture.lines())
        if (line.find("\"" + path + "\"") != std::string::npos) found.push_back(line);
    return found;
}

std::string leftLine(const std::string& path) {
    return "The Windows system file \"" + path +
           "\" is infected. It was not deleted, as Windows needs it to start: it must be "
           "replaced from the installation media.";
}

class SystemFile : public FileTest {};

TEST_F(SystemFile, IsKeptOnEveryRouteWhileTheSameNameElsewhereGoes) {
    const std::string critical = systemFolder() + "\\" + unshippedCriticalName();
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        {
            SCOPED_TRACE("in the system folder");
            PlantedFile file(critical, infectedSmallBytes());
            LogCapture capture;
            route.remove(capture.run(), critical,
                         std::string("%system%\\") + unshippedCriticalName());
            EXPECT_EQ(infectedSmallBytes(), readFile(critical));
            EXPECT_EQ(std::vector<std::string>{leftLine(critical)}, linesNaming(capture, critical));
            EXPECT_EQ(1u, capture.counters().systemFilesLeft);
            EXPECT_EQ(0u, capture.counters().filesDeleted + capture.counters().filesUndeletable +
                              capture.counters().filesPendingReboot +
                              capture.counters().systemFilesReplaced);
            EXPECT_EQ(0u, capture.counters().rebootNeeded);
        }
        {
            SCOPED_TRACE("in another folder");
            TempFolder folder;
            const std::string elsewhere = folder.file(unshippedCriticalName());
            PlantedFile file(elsewhere, infectedSmallBytes());
            LogCapture capture;
            route.remove(capture.run(), elsewhere, elsewhere);
            EXPECT_FALSE(fileExists(elsewhere));
            EXPECT_EQ(0u,
                      capture.counters().systemFilesLeft + capture.counters().systemFilesReplaced);
            for (const std::string& line : capture.lines())
                EXPECT_EQ(std::string::npos, line.find("Windows system file")) << line;
        }
    }
}

// The engine's own deletion is refused; the walk then settles the file.
TEST_F(SystemFile, TheEnginesDeleteCallbackIsRefusedForItAlone) {
    const std::string critical = systemFolder() + "\\" + unshippedCriticalName();
    TempFolder folder;
    const std::string elsewhere = folder.file(unshippedCriticalName());
    PlantedFile kept(critical, "x");
    PlantedFile gone(elsewhere, "x");
    LogCapture capture;
    EngineFileCallbacks callbacks = engineFileCallbacks();
    EXPECT_EQ(0, callbacks.remove(critical.c_str()));
    EXPECT_TRUE(fileExists(critical));
    EXPECT_NE(0, callbacks.remove(elsewhere.c_str()));
    EXPECT_FALSE(fileExists(elsewhere));
    EXPECT_TRUE(capture.lines().empty());
}

// Only the listed names in their own folder, compared by full path; a listed
// name whose path cannot be made out counts.
TEST_F(SystemFile, IsKnownByItsFullPathInTheRunningFamilysFolder) {
    TempFolder folder;
    PlantedFile critical(systemFolder() + "\\" + unshippedCriticalName(), "x");
    PlantedFile elsewhere(folder.file(unshippedCriticalName()), "x");
    PlantedFile inWindows(windowsFile(unshippedCriticalName()), "x");
    std::string upper = critical.path();
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    const struct {
        const char* note;
        std::string path;
        bool critical;
    } rows[] = {
        {"listed, in the system folder", critical.path(), true},
        {"in other letter case", upper, true},
        {"the same name in another folder", elsewhere.path(), false},
        {"the same name in the Windows folder", inWindows.path(), false},
        {"the other family's name",
         systemFolder() + "\\" + (platformInfo.isNT ? "MSGSRV32.EXE" : "winlogon.exe"), false},
        {"not listed", systemFolder() + "\\notepad.exe", false},
        {"listed, but its folder does not exist", folder.file("gone\\") + unshippedCriticalName(),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(row.critical, isCriticalSystemFile(row.path.c_str())) << row.path;
    }
}

// Paths are compared in their long form: through GetLongPathNameA where the
// system has it, else through the folder listings (95, NT 4.0).
TEST_F(SystemFile, ShortNamesAreExpandedByEitherWay) {
    TempFolder folder;
    const std::string longFolder = folder.file("A Long Folder Name");
    ASSERT_TRUE(CreateDirectoryA(longFolder.c_str(), nullptr));
    PlantedFile file(longFolder + "\\another long name.exe", "x");
    char shortPath[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(file.path().c_str(), shortPath, MAX_PATH));
    ASSERT_NE(file.path(), shortPath) << "the lab gives no short names";
    const struct {
        const char* way;
        bool (*expand)(const char*, std::string&);
    } ways[] = {{"system call", expandLongPath}, {"listings", expandLongPathByListing}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        std::string expanded;
        ASSERT_TRUE(way.expand(shortPath, expanded)) << shortPath;
        EXPECT_STRCASEEQ(file.path().c_str(), expanded.c_str());
        EXPECT_FALSE(way.expand((longFolder + "\\missing.exe").c_str(), expanded));
    }
    // Only a drive's own paths are listed; anything else is not made out.
    std::string expanded;
    EXPECT_FALSE(expandLongPathByListing("\\\\server\\share\\file.exe", expanded));
    EXPECT_FALSE(expandLongPathByListing("C:\\lab\\*.exe", expanded));
    EXPECT_FALSE(expandLongPathByListing("C:\\lab\\..\\lab", expanded));
}

// On 2000 and XP the system's protected copy takes the infected file's place.
class ProtectedCopy : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        if (!platformInfo.isWinXP && !platformInfo.isWin2000)
            GTEST_SKIP() << "protected copies exist on 2000 and XP only";
        // Wine moves files out of the folder when a window program starts, so
        // the copy is made here, after this program has started.
        CreateDirectoryA(cacheFolder().c_str(), nullptr);
    }
    static std::string cacheFolder() { return systemFolder() + "\\dllcache"; }
    static std::string critical() { return systemFolder() + "\\" + unshippedCriticalName(); }
    static std::string cached() { return cacheFolder() + "\\" + unshippedCriticalName(); }
};

std::vector<std::string> replacementLeftovers(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\rmx*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST_F(ProtectedCopy, ACleanCopyTakesTheInfectedFilesPlaceOnEveryRoute) {
    const std::string clean(2048, 'c');
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        PlantedFile copy(cached(), clean);
        PlantedFile file(critical(), infectedSmallBytes());
        LogCapture capture;
        route.remove(capture.run(), critical(),
                     std::string("%system%\\") + unshippedCriticalName());
        EXPECT_EQ(clean, readFile(critical()));
        EXPECT_EQ(clean, readFile(cached()));
        const std::vector<std::string> expected = {
            "The Windows system file \"" + critical() +
            "\" is infected. It was replaced by the protected copy \"" + cached() + "\"."};
        EXPECT_EQ(expected, linesNaming(capture, critical()));
        EXPECT_EQ(1u, capture.counters().systemFilesReplaced);
        EXPECT_EQ(0u, capture.counters().systemFilesLeft + capture.counters().filesDeleted +
                          capture.counters().filesUndeletable +
                          capture.counters().filesPendingReboot);
        EXPECT_EQ(std::vector<std::string>{}, replacementLeftovers(systemFolder()));
    }
}

TEST_F(ProtectedCopy, AnInfectedOrEmptyCopyIsNeverPutInPlace) {
    const struct {
        const char* note;
        std::string copy;
    } rows[] = {
        {"infected", infectedSmallBytes()},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        PlantedFile copy(cached(), row.copy);
        PlantedFile file(critical(), infectedSmallBytes());
        LogCapture capture;
        EXPECT_EQ(DeletionOutcome::SystemFileKept,
                  deleteWithRebootFallback(capture.run(), critical().c_str()));
        EXPECT_EQ(infectedSmallBytes(), readFile(critical()));
        EXPECT_EQ(std::vector<std::string>{leftLine(critical())}, capture.lines());
        EXPECT_EQ(1u, capture.counters().systemFilesLeft);
        EXPECT_EQ(std::vector<std::string>{}, replacementLeftovers(systemFolder()));
    }
}

// A file in use cannot step aside: the copy takes its place at the next start.
TEST_F(ProtectedCopy, AFileInUseIsReplacedAtTheNextStart) {
    const std::string clean(2048, 'c');
    PlantedFile copy(cached(), clean);
    PlantedFile file(critical(), infectedSmallBytes());
    LogCapture capture;
    {
        HeldFile holder(critical(), "none");
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(DeletionOutcome::SystemFileKept,
                  deleteWithRebootFallback(capture.run(), critical().c_str()));
    }
    const std::vector<std::string> expected = {
        "The Windows system file \"" + critical() +
        "\" is infected. It will be replaced by the protected copy \"" + cached() +
        "\" on next reboot."};
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(1u, capture.counters().systemFilesReplaced);
    EXPECT_EQ(1u, capture.counters().rebootNeeded);
    EXPECT_EQ(infectedSmallBytes(), readFile(critical()));
    // The copy waiting for the restart, checked and complete, next to the file.
    std::vector<std::string> waiting = replacementLeftovers(systemFolder());
    ASSERT_EQ(1u, waiting.size());
    const std::string fresh = systemFolder() + "\\" + waiting[0];
    EXPECT_EQ(clean, readFile(fresh));
    DeleteFileA(fresh.c_str());
}

}  // namespace
