#include <gtest/gtest.h>

#include <string>

#include "app/CommandLine.h"
#include "profile/ActiveProfile.h"

namespace {

struct Case {
    const char* note;
    const char* line;
    bool allowDeleteAdmin;
    RemovalRequest expected;
};

// The profile's defaults, with share securing on so that /NOFIXSHARE has
// something to switch off.
RemovalRequest defaults() {
    RemovalRequest s;
    s.fixRegistry = 1;
    s.fixShares = 1;
    return s;
}

template <typename F>
RemovalRequest with(F change) {
    RemovalRequest s = defaults();
    change(s);
    return s;
}

void expectEqual(const RemovalRequest& e, const RemovalRequest& a) {
    EXPECT_EQ(e.silent, a.silent);
    EXPECT_EQ(e.noFileScan, a.noFileScan);
    EXPECT_EQ(e.noVulnCheck, a.noVulnCheck);
    EXPECT_EQ(e.fixRegistry, a.fixRegistry);
    EXPECT_EQ(e.fixShares, a.fixShares);
    EXPECT_EQ(e.deleteAdminShares, a.deleteAdminShares);
    EXPECT_EQ(e.scanMappedDrives, a.scanMappedDrives);
    EXPECT_EQ(e.noSilentReboot, a.noSilentReboot);
    EXPECT_EQ(e.excludePath, a.excludePath);
    EXPECT_EQ(e.excludeGiven, a.excludeGiven);
    EXPECT_STREQ(e.rwPassword.c_str(), a.rwPassword.c_str());
    EXPECT_EQ(e.rwPasswordGiven, a.rwPasswordGiven);
    EXPECT_STREQ(e.roPassword.c_str(), a.roPassword.c_str());
    EXPECT_EQ(e.roPasswordGiven, a.roPasswordGiven);
    EXPECT_EQ(e.logFileName, a.logFileName);
    EXPECT_EQ(e.logGiven, a.logGiven);
    EXPECT_EQ(e.helpRequested, a.helpRequested);
    EXPECT_EQ(e.startRequested, a.startRequested);
    EXPECT_EQ(e.resultCodeRequested, a.resultCodeRequested);
    EXPECT_EQ(e.detectOnly, a.detectOnly);
    EXPECT_EQ(e.quarantineFolder, a.quarantineFolder);
    EXPECT_EQ(e.restoreFolder, a.restoreFolder);
    EXPECT_EQ(e.restoreItem, a.restoreItem);
}

TEST(CommandLine, Options) {
    std::string long255 = "remedex.exe " + std::string(232, ' ') + "/NOFILESCAN";
    std::string cutAt255 = "remedex.exe " + std::string(233, ' ') + "/NOFILESCAN";
    const Case cases[] = {
        {"no options", "remedex.exe", false, defaults()},
        {"program path only, quoted", "\"C:\\Program Files\\remedex.exe\"", false, defaults()},
        {"lower-case /s is /S", "remedex.exe /s", false, with([](auto& s) { s.silent = 1; })},
        {"/SILENT", "remedex.exe /SILENT", false, with([](auto& s) { s.silent = 1; })},
        {"/SX is ignored", "remedex.exe /SX", false, defaults()},
        {"/HX shows the help", "remedex.exe /HX", false,
         with([](auto& s) { s.helpRequested = true; })},
        {"/? shows the help", "remedex.exe /?", false,
         with([](auto& s) { s.helpRequested = true; })},
        {"/STARTNOW starts", "remedex.exe /STARTNOW", false,
         with([](auto& s) { s.startRequested = true; })},
        {"/NOFIXREGISTRY acts as /NOFIXREG", "remedex.exe /NOFIXREGISTRY", false,
         with([](auto& s) { s.fixRegistry = 0; })},
        {"/NOFIXSHARE", "remedex.exe /nofixshare", false, with([](auto& s) { s.fixShares = 0; })},
        {"/NOFIXSHAREX acts as /NOFIXSHARE", "remedex.exe /NOFIXSHAREX", false,
         with([](auto& s) { s.fixShares = 0; })},
        {"/DELADMIN refused by the profile", "remedex.exe /DELADMIN", false, defaults()},
        {"/DELADMIN allowed by the profile", "remedex.exe /DELADMIN", true,
         with([](auto& s) { s.deleteAdminShares = 1; })},
        {"/MAPPED", "remedex.exe /MAPPED", false, with([](auto& s) { s.scanMappedDrives = 1; })},
        {"/NOFILESCAN exact", "remedex.exe /NOFILESCAN /NOFILESCANX", false,
         with([](auto& s) { s.noFileScan = 1; })},
        {"/NOVULNCHECK exact", "remedex.exe /novulncheck", false,
         with([](auto& s) { s.noVulnCheck = 1; })},
        {"/NOSILENTREBOOT", "remedex.exe /S /NOSILENTREBOOT", false, with([](auto& s) {
             s.silent = 1;
             s.noSilentReboot = 1;
         })},
        {"/LOG= value upper-cased", "remedex.exe /log=%temp%\\x.log", false, with([](auto& s) {
             s.logFileName = "%TEMP%\\X.LOG";
             s.logGiven = true;
         })},
        {"last value wins", "remedex.exe /LOG=a /LOG=b", false, with([](auto& s) {
             s.logFileName = "B";
             s.logGiven = true;
         })},
        {"password stored upper-case", "remedex.exe /rwpwd=secret", false, with([](auto& s) {
             s.rwPassword.assign("SECRET");
             s.rwPasswordGiven = 1;
         })},
        {"read-only password", "remedex.exe /ROPWD=Pw", false, with([](auto& s) {
             s.roPassword.assign("PW");
             s.roPasswordGiven = 1;
         })},
        {"exclusion without quotes", "remedex.exe /EXCLUDE=c:\\windows", false, with([](auto& s) {
             s.excludePath = "C:\\WINDOWS";
             s.excludeGiven = 1;
         })},
        {"exclusion in quotes", "remedex.exe /EXCLUDE=\"C:\\TEMP\"", false, with([](auto& s) {
             s.excludePath = "C:\\TEMP";
             s.excludeGiven = 1;
         })},
        {"quoted exclusion with a blank is cut", "remedex.exe /EXCLUDE=\"C:\\MY DIR\"", false,
         with([](auto& s) {
             s.excludePath = "C:\\MY";
             s.excludeGiven = 1;
         })},
        {"a lone quote gives an empty exclusion", "remedex.exe /EXCLUDE=\"", false,
         with([](auto& s) { s.excludeGiven = 1; })},
        {"quoted program path with blanks", "\"C:\\My Tools\\remedex.exe\" /S", false,
         with([](auto& s) { s.silent = 1; })},
        {"unquoted program path is cut at its blank", "C:\\My /S Tools\\remedex.exe", false,
         with([](auto& s) { s.silent = 1; })},
        {"trailing blanks", "remedex.exe /MAPPED    ", false,
         with([](auto& s) { s.scanMappedDrives = 1; })},
        {"/S with /HELP", "remedex.exe /S /HELP", false, with([](auto& s) {
             s.silent = 1;
             s.helpRequested = true;
         })},
        {"/RESULTCODE in any case", "remedex.exe /S /resultcode", false, with([](auto& s) {
             s.silent = 1;
             s.resultCodeRequested = true;
         })},
        {"/RESULTCODE exact", "remedex.exe /RESULTCODES /RESULT", false, defaults()},
        {"/DETECTONLY in any case", "remedex.exe /s /DetectOnly", false, with([](auto& s) {
             s.silent = 1;
             s.detectOnly = true;
         })},
        {"/DETECTONLY exact", "remedex.exe /DETECTONLYX /DETECT", false, defaults()},
        {"/QUARANTINE= and /RESTORE= keep their folders",
         "remedex.exe /quarantine=\\\\srv\\q\\%computername% /RESTORE=C:\\Q", false,
         with([](auto& s) {
             s.quarantineFolder = "\\\\SRV\\Q\\%COMPUTERNAME%";
             s.restoreFolder = "C:\\Q";
         })},
        {"/ITEM= names one item of the restore", "remedex.exe /RESTORE=C:\\Q /item=00000003.rdq",
         false, with([](auto& s) {
             s.restoreFolder = "C:\\Q";
             s.restoreItem = "00000003.RDQ";
         })},
        {"an option ending at position 255 is read", long255.c_str(), false,
         with([](auto& s) { s.noFileScan = 1; })},
        {"an option cut at position 255 is not", cutAt255.c_str(), false, defaults()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        RemovalRequest actual = defaults();
        parseCommandLine(c.line, c.allowDeleteAdmin, actual);
        expectEqual(c.expected, actual);
    }
}

// A profile switch other than 0 or 1 is off, as the dialog's check box reads it.
TEST(CommandLine, ProfileDefaultsAreOnOnlyWhenExactly1) {
    for (uint32_t value : {0u, 1u, 2u}) {
        SCOPED_TRACE(value);
        ThreatProfile threat = drevokProfile;
        threat.fixRegistryDefault = value;
        threat.fixSharesDefault = value;
        threat.scanMappedDrivesDefault = value;
        RemovalRequest request = defaultRequest(threat);
        EXPECT_EQ(value == 1, request.fixRegistry);
        EXPECT_EQ(value == 1, request.fixShares);
        EXPECT_EQ(value == 1, request.scanMappedDrives);
    }
}

}  // namespace
