// Share securing in whole runs of network_run.exe, over our own network
// libraries: on the NT prefix the descriptors the run wrote are read back from
// the double's state, on the win98 prefix the share passwords.
#include <gtest/gtest.h>

#include <map>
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

TEST(ShareSecuringNT, OrdinaryAndAdministrativeShares) {
    if (!runningOnNT()) GTEST_SKIP() << "the NT form; the win98 prefix runs the 95 form";
    using O = Outcome;
    const std::map<std::string, O> secured = {
        {"OPEN", O::AdminOnly},    {"TEAM", O::Unchanged},        {"NOLIST", O::AdminOnly},
        {"REFUSED", O::AdminOnly}, {"REFUSEDTEAM", O::Unchanged}, {"BARE", O::AdminOnly},
        {"C$", O::AdminOnly},      {"D$", O::AdminOnly}};
    const std::map<std::string, O> untouched = {
        {"OPEN", O::Unchanged},    {"TEAM", O::Unchanged},        {"NOLIST", O::Unchanged},
        {"REFUSED", O::Unchanged}, {"REFUSEDTEAM", O::Unchanged}, {"BARE", O::Unchanged},
        {"C$", O::Unchanged},      {"D$", O::Unchanged}};
    std::map<std::string, O> securedAndDeleted = secured;
    securedAndDeleted["C$"] = securedAndDeleted["D$"] = O::Deleted;
    std::map<std::string, O> onlyDeleted = untouched;
    onlyDeleted["C$"] = onlyDeleted["D$"] = O::Deleted;

    struct Row {
        const char* note;
        const char* netapi;
        const char* options;
        std::map<std::string, O> outcomes;
        std::vector<std::string> reported;
        bool deletesCToZ;
    } const rows[] = {
        {"defaults", "netapi_double.dll", "", secured, countLines(7, 8), false},
        {"/DELADMIN", "netapi_double.dll", "/DELADMIN", securedAndDeleted, countLines(7, 6), true},
        {"/NOFIXSHARE", "netapi_double.dll", "/NOFIXSHARE", untouched, {}, false},
        {"/NOFIXSHARE /DELADMIN", "netapi_double.dll", "/NOFIXSHARE /DELADMIN", onlyDeleted,
         countLines(0, 0), true},
        {"a library without NetShareDel", "netapi_double_no_delete.dll", "", untouched,
         countLines(0, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        NetworkLab lab(row.netapi);
        for (const NtShare& share : kOrdinaryShares)
            lab.addShare(share.name, share.sddl, share.readable);
        lab.listShare("GHOST");
        for (const char* name : kAdministrativeShares) lab.addServerShare(name, kEveryoneFull);

        std::vector<std::string> log = lab.runSilently(row.options);
        ASSERT_FALSE(log.empty()) << "the run wrote no log";
        EXPECT_EQ(row.reported, shareLines(log));

        std::map<std::string, std::string> before;
        for (const NtShare& share : kOrdinaryShares) before[share.name] = share.sddl;
        for (const char* name : kAdministrativeShares) before[name] = kEveryoneFull;
        for (const auto& [name, outcome] : row.outcomes) {
            SCOPED_TRACE(name);
            std::string now = lab.shareValue(name, "security");
            if (outcome == O::Deleted)
                EXPECT_FALSE(lab.shareExists(name));
            else if (outcome == O::AdminOnly)
                EXPECT_EQ("", adminOnlyMismatch(now));
            else
                EXPECT_EQ(canonicalSddl(before[name]), canonicalSddl(now));
        }
        std::vector<std::string> calls = lab.calls();
        for (const std::string& call : calls)
            EXPECT_EQ(std::string::npos, call.find("(no descriptor)")) << call;
        EXPECT_EQ(row.deletesCToZ ? deletionsCToZ() : std::vector<std::string>{},
                  linesStartingWith(calls, "NetShareDel"));
    }
}

TEST(ShareSecuring9x, PasswordsOnSharesWithoutAndDeletedDriveShares) {
    if (runningOnNT()) GTEST_SKIP() << "the 95 form; the winxp prefix runs the NT form";
    struct Expected {
        const char* name;
        const char* rw;
        const char* ro;
    };
    struct Row {
        const char* note;
        const char* options;
        std::vector<Expected> passwords;
        bool deletesDriveShares;
        std::vector<std::string> reported;  // DOCS and KEEP are found; no '$' share
        size_t writes;
    } const rows[] = {
        {"command-line passwords, upper-cased and cut to 8",
         "/RWPWD=secretpassword /ROPWD=ro",
         {{"DOCS", "SECRETPA", "RO"}, {"KEEP", "OLD", ""}, {"X$TRA", "", ""}, {"C$", "", ""}},
         false,
         countLines(2, 2),
         2},
        {"/DELADMIN",
         "/DELADMIN",
         {{"DOCS", "", ""}, {"KEEP", "OLD", ""}, {"X$TRA", "", ""}},
         true,
         countLines(2, 2),
         2},
        {"/NOFIXSHARE",
         "/NOFIXSHARE /RWPWD=secret",
         {{"DOCS", "", ""}, {"KEEP", "OLD", ""}, {"X$TRA", "", ""}, {"C$", "", ""}},
         false,
         {},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        NetworkLab lab;
        lab.addShare9x("DOCS", "", "");
        lab.addShare9x("KEEP", "OLD", "");
        lab.addShare9x("X$TRA", "", "");
        lab.addShare9x("C$", "", "");

        std::vector<std::string> log = lab.runSilently(row.options);
        ASSERT_FALSE(log.empty()) << "the run wrote no log";
        EXPECT_EQ(row.reported, shareLines(log));
        for (const Expected& share : row.passwords) {
            SCOPED_TRACE(share.name);
            EXPECT_EQ(share.rw, lab.shareValue(share.name, "rw"));
            EXPECT_EQ(share.ro, lab.shareValue(share.name, "ro"));
        }
        std::vector<std::string> calls = lab.calls();
        EXPECT_EQ(row.writes, linesStartingWith(calls, "NetShareSetInfo").size());
        EXPECT_TRUE(linesStartingWith(calls, "NetShareSetInfo X$TRA").empty());
        EXPECT_EQ(row.deletesDriveShares ? deletionsCToZ() : std::vector<std::string>{},
                  linesStartingWith(calls, "NetShareDel"));
        EXPECT_EQ(!row.deletesDriveShares, lab.shareExists("C$"));
        EXPECT_EQ(!row.deletesDriveShares, lab.lanManKeyExists("C$"));
        EXPECT_TRUE(lab.lanManKeyExists("X$TRA"));
    }
}

}  // namespace
