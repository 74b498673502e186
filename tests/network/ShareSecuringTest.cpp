// Share securing in whole runs of network_run.exe, over our own network
// libraries: on the NT prefix the descriptors the run wrote are read back from
// the double's state, on the win98 prefix the share passwords.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "network/NetworkLab.h"
#include "platform/PlatformInfo.h"

namespace {

const char kEveryoneFull[] = "D:(A;;0x1F01FF;;;WD)";
const char kOwnPermissions[] = "D:(A;;0x1200A9;;;WD)(A;;0x1F01FF;;;BA)";

enum class Outcome { AdminOnly, Unchanged, Deleted };

struct NtShare {
    const char* name;
    const char* sddl;
    bool readable;
};

// OPEN is Everyone with full access; TEAM has permissions of its own; NOLIST
// has a descriptor without an access list, which lets everyone in; the
// security of REFUSED and REFUSEDTEAM cannot be read (the server's record
// still holds it), and BARE reads as no descriptor at all (Wine's own answer
// for every share); GHOST is listed but unknown to the server.
const NtShare kOrdinaryShares[] = {
    {"OPEN", kEveryoneFull, true},
    {"TEAM", kOwnPermissions, true},
    {"NOLIST", "O:BA", true},
    {"REFUSED", kEveryoneFull, false},
    {"REFUSEDTEAM", kOwnPermissions, false},
    {"BARE", "", true},
};
const char* const kAdministrativeShares[] = {"C$", "D$"};

std::vector<std::string> countLines(int found, int secured) {
    return {"The number of shares found: " + std::to_string(found),
            "The number of shares secured for administrator use only: " + std::to_string(secured)};
}

std::vector<std::string> deletionsCToZ() {
    std::vector<std::string> calls;
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        calls.push_back(std::string("NetShareDel ") + letter + "$");
    return calls;
}

// The shares that NetShareSetInfo was called for (accepted or refused), sorted.
std::set<std::string> writtenShares(const std::vector<std::string>& calls) {
    const std::string call = "NetShareSetInfo ";
    std::set<std::string> names;
    for (const std::string& line : linesStartingWith(calls, call))
        names.insert(line.substr(call.size(), line.find(' ', call.size()) - call.size()));
    return names;
}

using Outcomes = std::map<std::string, Outcome>;

Outcomes changed(Outcomes outcomes, const Outcomes& changes) {
    for (const auto& [name, outcome] : changes) outcomes[name] = outcome;
    return outcomes;
}

const Outcomes kUntouched = {{"OPEN", Outcome::Unchanged},        {"TEAM", Outcome::Unchanged},
                             {"NOLIST", Outcome::Unchanged},      {"REFUSED", Outcome::Unchanged},
                             {"REFUSEDTEAM", Outcome::Unchanged}, {"BARE", Outcome::Unchanged},
                             {"C$", Outcome::Unchanged},          {"D$", Outcome::Unchanged}};
// The shares open to everyone (and the drive shares) end administrators-only.
const Outcomes kSecured = changed(kUntouched, {{"OPEN", Outcome::AdminOnly},
                                               {"NOLIST", Outcome::AdminOnly},
                                               {"REFUSED", Outcome::AdminOnly},
                                               {"BARE", Outcome::AdminOnly},
                                               {"C$", Outcome::AdminOnly},
                                               {"D$", Outcome::AdminOnly}});
const std::set<std::string> kOpenShares = {"OPEN", "NOLIST", "REFUSED", "BARE"};
const std::set<std::string> kOpenAndDriveShares = {"OPEN", "NOLIST", "REFUSED", "BARE", "C$", "D$"};

// The ordinary shares, GHOST, and C$ and D$ open to everyone.
void plantNtShares(NetworkLab& lab) {
    for (const NtShare& share : kOrdinaryShares)
        lab.addShare(share.name, share.sddl, share.readable);
    lab.listShare("GHOST");
    for (const char* name : kAdministrativeShares) lab.addServerShare(name, kEveryoneFull);
}

struct NtExpectation {
    Outcomes outcomes;
    std::vector<std::string> reported;
    std::set<std::string> written;  // NetShareSetInfo called for them
    bool deletesCToZ;
};

// Runs silently with the options and checks the shares, the report and the calls.
void expectNtRun(NetworkLab& lab, const char* options, const NtExpectation& expected) {
    std::vector<std::string> log = lab.runSilently(options);
    ASSERT_FALSE(log.empty()) << "the run wrote no log";
    EXPECT_EQ(expected.reported, shareLines(log));

    std::map<std::string, std::string> before;
    for (const NtShare& share : kOrdinaryShares) before[share.name] = share.sddl;
    for (const char* name : kAdministrativeShares) before[name] = kEveryoneFull;
    for (const auto& [name, outcome] : expected.outcomes) {
        SCOPED_TRACE(name);
        std::string now = lab.shareValue(name, "security");
        if (outcome == Outcome::Deleted)
            EXPECT_FALSE(lab.shareExists(name));
        else if (outcome == Outcome::AdminOnly)
            EXPECT_EQ("", adminOnlyMismatch(now));
        else
            EXPECT_EQ(canonicalSddl(before[name]), canonicalSddl(now));
    }
    std::vector<std::string> calls = lab.calls();
    EXPECT_EQ(expected.written, writtenShares(calls));
    for (const std::string& call : calls)
        EXPECT_EQ(std::string::npos, call.find("(no descriptor)")) << call;
    EXPECT_EQ(expected.deletesCToZ ? deletionsCToZ() : std::vector<std::string>{},
              linesStartingWith(calls, "NetShareDel"));
}

TEST(ShareSecuringNT, OnlySharesOpenToEveryoneAreWrittenAndCounted) {
    if (!runningOnNT()) GTEST_SKIP() << "the NT form; the win98 prefix runs the 95 form";
    const Outcomes drivesDeleted = {{"C$", Outcome::Deleted}, {"D$", Outcome::Deleted}};
    struct Row {
        const char* note;
        const char* netapi;
        const char* options;
        NtExpectation expected;
    } const rows[] = {
        {"defaults",
         "netapi_double.dll",
         "",
         {kSecured, countLines(7, 6), kOpenAndDriveShares, false}},
        {"/DELADMIN",
         "netapi_double.dll",
         "/DELADMIN",
         {changed(kSecured, drivesDeleted), countLines(7, 4), kOpenShares, true}},
        {"/NOFIXSHARE", "netapi_double.dll", "/NOFIXSHARE", {kUntouched, {}, {}, false}},
        {"/NOFIXSHARE /DELADMIN",
         "netapi_double.dll",
         "/NOFIXSHARE /DELADMIN",
         {changed(kUntouched, drivesDeleted), countLines(0, 0), {}, true}},
        {"a library without NetShareDel",
         "netapi_double_no_delete.dll",
         "",
         {kUntouched, countLines(0, 0), {}, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        NetworkLab lab(row.netapi);
        plantNtShares(lab);
        expectNtRun(lab, row.options, row.expected);
        EXPECT_EQ("", lab.standardOutput());
    }
}

TEST(ShareSecuringNT, RefusedWritesAndUnreadableEntriesLockNothing) {
    if (!runningOnNT()) GTEST_SKIP() << "the NT form; the win98 prefix runs the 95 form";
    {
        // A refused write leaves the share as it was and uncounted. TEAM is not
        // written, so a server that would take one write of it and refuse the
        // next cannot leave it locked to administrators.
        SCOPED_TRACE("refused writes");
        NetworkLab lab;
        plantNtShares(lab);
        lab.limitWrites("OPEN", 0);
        lab.limitWrites("TEAM", 1);
        lab.limitWrites("D$", 0);
        expectNtRun(lab, "",
                    {changed(kSecured, {{"OPEN", Outcome::Unchanged}, {"D$", Outcome::Unchanged}}),
                     countLines(7, 4), kOpenAndDriveShares, false});
    }
    {
        // Shares whose entries cannot be read are not judged open: only those
        // without any list are secured (and the drive shares, written whatever they hold).
        SCOPED_TRACE("the permission entries cannot be read");
        NetworkLab lab;
        plantNtShares(lab);
        lab.failSecurityCall("GetExplicitEntriesFromAclA", ERROR_ACCESS_DENIED);
        expectNtRun(lab, "",
                    {changed(kUntouched, {{"NOLIST", Outcome::AdminOnly},
                                          {"BARE", Outcome::AdminOnly},
                                          {"C$", Outcome::AdminOnly},
                                          {"D$", Outcome::AdminOnly}}),
                     countLines(7, 4),
                     {"NOLIST", "BARE", "C$", "D$"},
                     false});
    }
}

TEST(ShareSecuringNT, ADescriptorThatCannotBeBuiltEndsTheStepBeforeAnyShare) {
    if (!runningOnNT()) GTEST_SKIP() << "the NT form; the win98 prefix runs the 95 form";
    struct Row {
        const char* call;
        const char* diagnostic;  // on the standard output, a text-mode stream
    } const rows[] = {
        {"AllocateAndInitializeSid", "AllocateAndInitializeSid Error 5\r\n"},
        {"SetEntriesInAclA", "SetEntriesInAcl Error 5\r\n"},
        {"InitializeSecurityDescriptor", "InitializeSecurityDescriptor Error 5\r\n"},
        {"SetSecurityDescriptorDacl", "SetSecurityDescriptorDacl Error 5\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        NetworkLab lab;
        plantNtShares(lab);
        lab.failSecurityCall(row.call, ERROR_ACCESS_DENIED);
        expectNtRun(lab, "", {kUntouched, countLines(0, 0), {}, false});
        EXPECT_EQ(row.diagnostic, lab.standardOutput());
    }
}

TEST(ShareSecuring9x, PasswordsOnSharesWithoutAndDeletedDriveShares) {
    if (runningOnNT()) GTEST_SKIP() << "the 95 form; the winxp prefix runs the NT form";
    struct Expected {
        const char* name;
        const char* rw;
        const char* ro;
    };
    // DOCS has no password, KEEP a read/write one, READER only a read-only one;
    // X$TRA and C$ are passed over (and not found).
    const std::vector<Expected> untouched = {
        {"DOCS", "", ""}, {"KEEP", "OLD", ""}, {"READER", "", "PEEK"}, {"X$TRA", "", ""}};
    struct Row {
        const char* note;
        const char* options;
        bool docsRefusesWrites;
        std::vector<Expected> passwords;
        bool deletesDriveShares;
        std::vector<std::string> reported;
        std::set<std::string> written;  // NetShareSetInfo called for them
    } const rows[] = {
        {"command-line passwords, upper-cased and cut to 8, only where there is none",
         "/RWPWD=secretpassword /ROPWD=ro",
         false,
         {{"DOCS", "SECRETPA", "RO"},
          {"KEEP", "OLD", ""},
          {"READER", "", "PEEK"},
          {"X$TRA", "", ""},
          {"C$", "", ""}},
         false,
         countLines(3, 1),
         {"DOCS"}},
        {"only a read-only password",
         "/ROPWD=look",
         false,
         {{"DOCS", "", "LOOK"}, {"KEEP", "OLD", ""}, {"READER", "", "PEEK"}},
         false,
         countLines(3, 1),
         {"DOCS"}},
        {"no passwords given: nothing to secure, nothing written",
         "/DELADMIN",
         false,
         untouched,
         true,
         countLines(3, 0),
         {}},
        {"a refused write is not counted",
         "/RWPWD=secret",
         true,
         untouched,
         false,
         countLines(3, 0),
         {"DOCS"}},
        {"/NOFIXSHARE", "/NOFIXSHARE /RWPWD=secret", false, untouched, false, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        NetworkLab lab;
        lab.addShare9x("DOCS", "", "");
        lab.addShare9x("KEEP", "OLD", "");
        lab.addShare9x("READER", "", "PEEK");
        lab.addShare9x("X$TRA", "", "");
        lab.addShare9x("C$", "", "");
        if (row.docsRefusesWrites) lab.limitWrites("DOCS", 0);

        std::vector<std::string> log = lab.runSilently(row.options);
        ASSERT_FALSE(log.empty()) << "the run wrote no log";
        EXPECT_EQ(row.reported, shareLines(log));
        for (const Expected& share : row.passwords) {
            SCOPED_TRACE(share.name);
            EXPECT_EQ(share.rw, lab.shareValue(share.name, "rw"));
            EXPECT_EQ(share.ro, lab.shareValue(share.name, "ro"));
        }
        std::vector<std::string> calls = lab.calls();
        EXPECT_EQ(row.written, writtenShares(calls));
        EXPECT_EQ(row.deletesDriveShares ? deletionsCToZ() : std::vector<std::string>{},
                  linesStartingWith(calls, "NetShareDel"));
        EXPECT_EQ(!row.deletesDriveShares, lab.shareExists("C$"));
        EXPECT_EQ(!row.deletesDriveShares, lab.lanManKeyExists("C$"));
        EXPECT_TRUE(lab.lanManKeyExists("X$TRA"));
    }
}

}  // namespace
