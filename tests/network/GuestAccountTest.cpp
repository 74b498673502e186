// The Guest account step in whole runs of network_run.exe, over our own
// "netapi32.dll" (Wine's answers 2221 for Guest).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "network/NetworkLab.h"
#include "platform/PlatformInfo.h"
#include "support/LabFiles.h"

namespace {

constexpr DWORD kEnabled = 0x201;   // UF_SCRIPT | UF_NORMAL_ACCOUNT
constexpr DWORD kDisabled = 0x203;  // and UF_ACCOUNTDISABLE

std::vector<std::string> reported(const char* removed, const char* disabled) {
    return {std::string("The Guest account was removed from the administrators group: ") + removed,
            std::string("The Guest account was disabled: ") + disabled};
}

TEST(GuestAccount, RemovedThenDisabledOnlyOnTheNTFamily) {
    struct Row {
        const char* note;
        bool member;
        DWORD flags;
        std::vector<std::string> lines;
        const char* memberAfter;
        const char* flagsAfter;
        std::vector<std::string> calls;
    };
    const std::vector<Row> ntRows = {
        {"a member, enabled",
         true,
         kEnabled,
         reported("YES", "YES"),
         "0",
         "0x203",
         {"NetLocalGroupDelMembers Administrators Guest", "NetUserGetInfo Guest",
          "NetUserSetInfo Guest flags=0x203"}},
        {"not a member: disabling is not tried",
         false,
         kEnabled,
         reported("NO", "NO"),
         "0",
         "0x201",
         {"NetLocalGroupDelMembers Administrators Guest"}},
        {"a member, already disabled: written back all the same",
         true,
         kDisabled,
         reported("YES", "YES"),
         "0",
         "0x203",
         {"NetLocalGroupDelMembers Administrators Guest", "NetUserGetInfo Guest",
          "NetUserSetInfo Guest flags=0x203"}},
    };
    const std::vector<Row> nineXRows = {
        {"the Windows 95 family has no Guest step", true, kEnabled, {}, "1", "0x201", {}},
    };
    for (const Row& row : runningOnNT() ? ntRows : nineXRows) {
        SCOPED_TRACE(row.note);
        NetworkLab lab;
        lab.setGuest(row.member, row.flags);
        std::vector<std::string> log = lab.runSilently("/NOFIXSHARE");
        ASSERT_FALSE(log.empty()) << "the run wrote no log";
        EXPECT_EQ(row.lines, guestLines(log));
        EXPECT_EQ(row.memberAfter, lab.guestValue("member"));
        EXPECT_EQ(row.flagsAfter, lab.guestValue("flags"));
        EXPECT_EQ(row.calls, lab.calls());
    }
}

// Shares and the Guest account are hardened only after a run that found the
// threat, on either family.
TEST(NetworkHardening, ACleanMachineIsLeftAsItIs) {
    NetworkLab lab;
    lab.leaveClean();
    lab.setGuest(true, kEnabled);
    if (runningOnNT()) {
        lab.addShare("OPEN", "D:(A;;0x1F01FF;;;WD)");
        lab.addServerShare("C$", "D:(A;;0x1F01FF;;;WD)");
    } else {
        lab.addShare9x("DOCS", "", "");
        lab.addShare9x("C$", "", "");
    }
    std::vector<std::string> log = lab.runSilently("/DELADMIN /RWPWD=secret");
    ASSERT_FALSE(log.empty()) << "the run wrote no log";
    EXPECT_EQ(std::vector<std::string>{}, shareLines(log));
    EXPECT_EQ(std::vector<std::string>{}, guestLines(log));
    EXPECT_EQ(std::vector<std::string>{}, lab.calls());
    EXPECT_EQ("1", lab.guestValue("member"));
    EXPECT_TRUE(lab.shareExists("C$"));
}

// The network step's records are items of the run's quarantine, counted in its
// closing line; a drive share is recorded only where one was deleted.
TEST(NetworkHardening, ItsRecordsAreCountedInTheQuarantine) {
    NetworkLab lab;
    lab.setGuest(true, kEnabled);
    std::set<std::string> records;  // kind and origin of the manifest's share and account lines
    if (runningOnNT()) {
        lab.addServerShare("C$", "D:(A;;0x1F01FF;;;WD)");
        lab.addServerShare("D$", "D:(A;;0x1F01FF;;;WD)");
        records = {"4\tC$", "4\tD$", "5\tGuest"};
    } else {
        lab.addShare9x("C$", "", "");
        records = {"4\tC$"};
    }
    std::vector<std::string> log =
        lab.runSilently("/NOFIXSHARE /DELADMIN /QUARANTINE=" + lab.file("q"));
    ASSERT_FALSE(log.empty()) << "the run wrote no log";
    std::vector<std::string> manifest = readLines(lab.file("q\\manifest.txt"));
    std::set<std::string> recorded;
    for (const std::string& line : manifest) {
        size_t kind = line.find('\t') + 1;
        if (line[kind] == '4' || line[kind] == '5')
            recorded.insert(line.substr(kind, line.find('\t', kind + 2) - kind));
    }
    EXPECT_EQ(records, recorded);
    // The planted dropped file is the one other item.
    EXPECT_EQ(records.size() + 1, manifest.size());
    std::string count =
        "The quarantine holds " + std::to_string(manifest.size()) + " item(s) from this run.";
    EXPECT_EQ(std::vector<std::string>{count}, linesStartingWith(log, "The quarantine holds"));
}

}  // namespace
