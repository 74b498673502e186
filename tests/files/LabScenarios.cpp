// Scenarios driven by lab scripts, which prepare the prefix from the Linux side
// before and check it after (a simulated restart, an undeletable folder).
#include <gtest/gtest.h>

#include <string>

#include "files/FileDeletion.h"
#include "files/FileRepair.h"
#include "files/FileTestSupport.h"
#include "profile/Patterns.h"
#include "support/LogCapture.h"

namespace {

using LabSchedule = FileTest;
using LabRepair = FileTest;

// Two files in use are scheduled; the script restarts Windows and expects them
// gone. On the 95 family WININIT.INI already holds another program's pending
// deletion and rename and sections of its own: all of it must be kept, byte for
// byte, and the restart must carry it out too.
TEST_F(LabSchedule, FilesInUseAreScheduled) {
    CreateDirectoryA("C:\\lab\\pending", nullptr);
    // A long name, which the 95 family's start-up reader knows only by its short one.
    const std::string paths[] = {"C:\\lab\\pending\\held1.bin",
                                 "C:\\lab\\pending\\held file 2.bin"};
    const std::string ini = windowsFile("WININIT.INI");
    const std::string otherSections = "[boot]\r\nshell=explorer.exe\r\n";
    const std::string otherEntries =
        "NUL=C:\\lab\\pending\\other.bin\r\n"
        "C:\\lab\\pending\\renamed.new=C:\\lab\\pending\\renamed.old\r\n";
    if (!platformInfo.isNT) {
        ASSERT_TRUE(writeFile("C:\\lab\\pending\\other.bin", "other"));
        ASSERT_TRUE(writeFile("C:\\lab\\pending\\renamed.old", "renamed"));
        ASSERT_TRUE(writeFile(ini, otherSections + "[rename]\r\n" + otherEntries));
    }
    LogCapture capture;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writeFile(path, "pending"));
        HeldFile holder(path, "none");
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(DeletionOutcome::Scheduled,
                  deleteWithRebootFallback(capture.run(), path.c_str()));
    }
    EXPECT_EQ(1u, capture.counters().rebootNeeded);
    if (!platformInfo.isNT) {
        EXPECT_EQ(otherSections + "[rename]\r\nNUL=" + shortPath(paths[1]) +
                      "\r\nNUL=" + shortPath(paths[0]) + "\r\n" + otherEntries,
                  readFile(ini));
    }
}

// A file is replaced at the next start: the script restarts Windows and expects
// the replacement's content in place of the file and the replacement gone.
TEST_F(LabSchedule, AReplacementIsScheduled) {
    CreateDirectoryA("C:\\lab\\pending", nullptr);
    const std::string target = "C:\\lab\\pending\\replaced.bin";
    const std::string source = "C:\\lab\\pending\\replacement.bin";
    ASSERT_TRUE(writeFile(target, "infected"));
    ASSERT_TRUE(writeFile(source, "clean"));
    LogCapture capture;
    EXPECT_TRUE(replaceAtRestart(capture.run(), target.c_str(), source.c_str()));
    EXPECT_EQ(1u, capture.counters().rebootNeeded);
    EXPECT_TRUE(capture.lines().empty());
    if (!platformInfo.isNT) {
        // In short names, which the reader at start-up needs.
        const std::string line = shortPath(target) + "=" + shortPath(source) + "\r\n";
        EXPECT_NE(std::string::npos,
                  readFile(windowsFile("WININIT.INI")).find("[rename]\r\n" + line));
    }
}

// C:\lab\locked\target.bin can be rewritten but neither deleted nor replaced
// (the script made its folder immutable): the repaired content must survive, and
// the repair must not count.
TEST_F(LabRepair, KeepsTheRepairedCopyWhenTheFileCannotBeReplaced) {
    const std::string path = "C:\\lab\\locked\\target.bin";
    ASSERT_EQ("head[[BEGINtail", readFile(path));
    std::string start = "[[BEGIN";
    for (char& c : start) c = static_cast<char>(static_cast<uint8_t>(c) + kEncodingOffset);
    const std::string replacement = "++";
    FileRepair records[2] = {};
    records[0] = {nullptr,
                  reinterpret_cast<const uint8_t*>(start.data()),
                  static_cast<uint32_t>(start.size()),
                  nullptr,
                  0,
                  reinterpret_cast<const uint8_t*>(replacement.data()),
                  static_cast<uint32_t>(replacement.size())};
    ScopedProfile profile;
    profile->fileRepairs = records;

    // Twice: each kept copy has a name of its own, and the second leaves the first intact.
    std::vector<std::string> kept;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        LogCapture capture;
        EXPECT_EQ(RepairOutcome::Failed, repairBySignature(capture.run(), path.c_str()));
        EXPECT_EQ(0u, capture.counters().filesRepaired);
        std::vector<std::string> lines = capture.lines();
        ASSERT_EQ(2u, lines.size());
        const std::string keptPrefix =
            "The repaired copy of the file \"" + path + "\" was kept as \"";
        ASSERT_EQ(keptPrefix, lines[0].substr(0, keptPrefix.size()));
        kept.push_back(lines[0].substr(keptPrefix.size(), lines[0].size() - keptPrefix.size() - 2));
        // Wine reports the deletion in the immutable folder as done while the file
        // stays, so here it is the copy back that fails; the outcome is a deletion line.
        EXPECT_NE(std::string::npos, lines[1].find(path)) << lines[1];
        EXPECT_EQ(std::string::npos, lines[1].find("repaired the file")) << lines[1];
    }
    EXPECT_NE(kept[0], kept[1]);
    for (const std::string& copy : kept) {
        EXPECT_EQ("head++tail", readFile(copy)) << copy;
        DeleteFileA(copy.c_str());
    }
}

}  // namespace
