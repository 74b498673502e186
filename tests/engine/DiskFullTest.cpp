// Unpacking on a disk that fills up: through the write seam, through the
// free-space seam, and (run by small_disk.sh) with the Windows folder on a
// file system of 2 MiB. Afterwards the run must still be able to write its
// log and WININIT.INI.
#include <windows.h>
#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ArchivePlan.h"
#include "engine/DefinitionsArchive.h"
#include "engine/EngineTestSupport.h"
#include "files/FileDeletion.h"
#include "files/FileTestSupport.h"
#include "run/RunLog.h"
#include "support/SlotOverride.h"

namespace {

using DiskFull = FileTest;

std::string archiveBytes(const char* name) { return resourceBytes(RT_RCDATA, name); }

Unpacking unpack(const std::string& bytes, const std::string& defs, ExtractedFiles& written) {
    CreateDirectoryA(defs.c_str(), nullptr);
    return unpackDefinitions(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             defs + "\\", written);
}

// What the run does after unpacking: a log line, and on the 95 family a
// deletion scheduled in WININIT.INI (on NT in the registry).
void expectLogAndWininitWritable(const std::string& folder) {
    LogCapture capture;
    const std::string logPath = folder + "\\run.log";
    {
        RunLog log;
        log.open(logPath.c_str());
        log.message("written after the disk filled up");
    }
    EXPECT_EQ(std::vector<std::string>{"written after the disk filled up"}, readLines(logPath));
    const std::string held = folder + "\\held.bin";
    ASSERT_TRUE(writeFile(held, "in use"));
    HeldFile holder(held, "none");
    ASSERT_TRUE(holder.held());
    const std::string wininit = windowsFile("WININIT.INI");
    DeleteFileA(wininit.c_str());
    EXPECT_EQ(DeletionOutcome::Scheduled, deleteWithRebootFallback(capture.run(), held.c_str()));
    if (!platformInfo.isNT) {
        EXPECT_EQ("[rename]\r\nNUL=" + shortPath(held) + "\r\n", readFile(wininit));
    }
    DeleteFileA(wininit.c_str());
}

// A disk whose only free-space answer is for C:\\, in clusters of 512 bytes.
DWORD freeClusters;

BOOL WINAPI freeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD free,
                      LPDWORD total) {
    if (std::string(root) != "C:\\") return FALSE;
    *sectorsPerCluster = 1;
    *bytesPerSector = 512;
    *free = freeClusters;
    *total = 0x100000;
    return TRUE;
}

TEST_F(DiskFull, UnpackingStopsAtTheFirstFailedWriteAndGivesEverythingBack) {
    const std::string bytes = archiveBytes("INFOZIP");
    const DWORD copy = static_cast<DWORD>(bytes.size());
    const DWORD first = static_cast<DWORD>(entryContent("deflated.txt").size());
    struct Row {
        const char* note;
        DWORD room;
    } const rows[] = {
        {"in the archive's copy", copy / 2},
        {"in the first entry", copy + first / 2},
        {"in the second entry", copy + first + 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        TempFolder work;
        ExtractedFiles written;
        {
            FillingDisk disk(row.room);
            EXPECT_EQ(Unpacking::stoppedWriting, unpack(bytes, work.file("defs"), written));
            EXPECT_EQ(0u, disk.room());
        }
        EXPECT_TRUE(written.files.empty());
        EXPECT_EQ(std::vector<std::string>{}, filesUnder(work.file("defs")));
        EXPECT_EQ(std::vector<std::string>{}, foldersUnder(work.file("defs")));
        expectLogAndWininitWritable(work.path());
    }
}

// The disk must hold the copy, the entries, a cluster for each file and folder
// and 4 MiB to spare; one cluster less and nothing is written.
TEST_F(DiskFull, TheDiskMustHoldTheArchiveAndRoomToSpare) {
    SlotOverride<decltype(definitionsDisk::GetDiskFreeSpaceA)> space(
        definitionsDisk::GetDiskFreeSpaceA, freeSpace);
    const std::string bytes = archiveBytes("INFOZIP");
    TempFolder work;
    const std::string defs = work.file("defs");
    std::vector<zip::Entry> entries;
    const uint8_t* archive = reinterpret_cast<const uint8_t*>(bytes.data());
    ASSERT_TRUE(zip::readDirectory(archive, bytes.size(), entries));
    zip::Plan plan = zip::planExtraction(archive, bytes.size(), entries, MAX_PATH - 2 - defs.size(),
                                         {"defs.dat"});
    ASSERT_TRUE(plan.accepted);
    const uint64_t needed = bytes.size() + plan.bytesToWrite +
                            512 * (1 + plan.files.size() + plan.folders.size()) + (4u << 20);
    const DWORD enough = static_cast<DWORD>((needed + 511) / 512);
    struct Row {
        const char* note;
        DWORD clusters;
        Unpacking outcome;
        size_t files;
    } const rows[] = {
        {"room enough", enough, Unpacking::done, 5},
        {"one cluster less", enough - 1, Unpacking::noRoom, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        freeClusters = row.clusters;
        ExtractedFiles written;
        EXPECT_EQ(row.outcome, unpack(bytes, defs, written));
        EXPECT_EQ(row.files, filesUnder(defs).size());
        removeExtracted(written);
    }
}

// small_disk.sh mounts a file system of 2 MiB as the writable layer of the
// Windows folder, with C:\ itself still large: the free-space check passes,
// and an entry of 8 MiB fills the disk for real.
TEST_F(DiskFull, OnASmallFileSystemTheRunCanStillWriteAfterwards) {
    if (!std::getenv("LAB_SMALL_WINDOWS_FOLDER"))
        GTEST_SKIP() << "only under small_disk.sh, with the Windows folder on a small file system";
    const std::string folder = windowsFile("TEMP\\small-disk");
    CreateDirectoryA(windowsFile("TEMP").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ULARGE_INTEGER before = {}, after = {}, total = {}, unused = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &before, &total, &unused));
    ASSERT_LT(total.QuadPart, 16u << 20) << "the Windows folder is not on the small file system";

    ExtractedFiles written;
    EXPECT_EQ(Unpacking::stoppedWriting,
              unpack(archiveBytes("EIGHT_MIB_OF_ZEROS"), folder + "\\defs", written));
    EXPECT_EQ(std::vector<std::string>{}, filesUnder(folder));
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &after, &total, &unused));
    EXPECT_EQ(before.QuadPart, after.QuadPart);
    expectLogAndWininitWritable(folder);
    removeTree(folder);
}

}  // namespace
