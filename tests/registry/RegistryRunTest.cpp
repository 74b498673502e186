#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/FileTestSupport.h"
#include "registry/DrevokRegistry.h"
#include "registry/RegistryLab.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

// The product itself, run silently on a machine carrying the threat's
// registry changes.

namespace {

using Lines = std::vector<std::string>;

const Lines kFixLines = {
    "Deleted the value \"NameServer\" from the registry key",
    "\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP\".",
    "Deleted the value \"EnableDNS\" from the registry key",
    "\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP\".",
    "Deleted the value \"Domain\" from the registry key",
    "\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP\".",
    "Deleted the value \"r0x\" from the registry key",
    "\"HKEY_LOCAL_"
    "MACHINE\\SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters\\interfaces\\windows\".",
    "Deleted the value \"r0x\" from the registry key",
    "\"HKEY_LOCAL_"
    "MACHINE\\SYSTEM\\ControlSet002\\Services\\Tcpip\\Parameters\\interfaces\\windows\".",
    "The value \"MigrateProxy\" of the registry key",
    "\"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\"",
    "is set to 1.",
    "The default value of the registry key",
    "\"Software\\Microsoft\\Internet Explorer\\SearchURL\"",
    "is set to \"\".",
    "The value \"Provider\" of the registry key",
    "\"Software\\Microsoft\\Internet Explorer\\SearchURL\"",
    "is set to \"\".",
    "The value \"HostName\" of the registry key",
    "\"SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP\"",
    "is set to \"Administrator\".",
};

bool containsRun(const Lines& log, const Lines& run) {
    return std::search(log.begin(), log.end(), run.begin(), run.end()) != log.end();
}

Lines runSilently(const std::string& options) {
    TempFolder folder;
    std::string log = folder.file("run.log");
    EXPECT_EQ(0u,
              runProgram(remedexCommand("/SILENT /NOSILENTREBOOT " + options + " /LOG=" + log)));
    return readLines(log);
}

TEST(RegistryRun, SilentRunFixesTheDrevokValues) {
    DrevokRegistry machine;
    Lines log = runSilently("");

    EXPECT_TRUE(containsRun(log, kFixLines));
    auto fixes = std::search(log.begin(), log.end(), kFixLines.begin(), kFixLines.end());
    // Registry fixes are no trace of the threat.
    auto outcome =
        std::find(log.begin(), log.end(), "Trojan.Drevok has not been found on your computer.");
    EXPECT_NE(log.end(), outcome);
    EXPECT_TRUE(fixes < outcome);
    for (const DrevokValue& p : machine.values()) {
        SCOPED_TRACE(std::string(p.path) + " : " + p.name);
        RegValue now;
        bool present = readValue(p.root, p.path, p.name, now);
        if (p.removed) {
            EXPECT_FALSE(present);
        } else {
            EXPECT_TRUE(present);
            EXPECT_EQ(p.fixed, now);
        }
    }
}

TEST(RegistryRun, NoFixRegLeavesTheRegistryAlone) {
    DrevokRegistry machine;
    Lines log = runSilently("/NOFIXREG");

    for (const std::string& line : kFixLines)
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), line)) << line;
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "Trojan.Drevok has not been found on your computer."));
    for (const DrevokValue& p : machine.values()) {
        SCOPED_TRACE(std::string(p.path) + " : " + p.name);
        RegValue now;
        EXPECT_TRUE(readValue(p.root, p.path, p.name, now));
        EXPECT_EQ(p.value, now);
    }
}

}  // namespace

// Registry fixes are counted in the report once a trace of the threat was found.
TEST(RegistryRun, WithAnInfectedFileTheReportCountsTheFixes) {
    DrevokRegistry machine;
    TempFolder planted;
    ASSERT_TRUE(writeInfectedSmall(planted.file("infected.bin")));
    Lines log = runSilently("");

    EXPECT_TRUE(containsRun(log, kFixLines));
    EXPECT_FALSE(fileExists(planted.file("infected.bin")));
    const Lines report = {"Trojan.Drevok has been successfully removed", "from your computer!"};
    EXPECT_TRUE(containsRun(log, report));
    // Five deleted DNS values and four rewritten values.
    EXPECT_NE(log.end(),
              std::find(log.begin(), log.end(), "The number of registry entries fixed: 9"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "The number of deleted files: 1"));
}
