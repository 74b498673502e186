#include "app/CommandLine.h"

#include <cstring>
#include "platform/AnsiText.h"
#include "platform/SecretText.h"

namespace {

constexpr size_t kParsedLength = 255;

bool exact(const char* token, const char* option) { return strcmp(token, option) == 0; }

bool prefix(const char* token, const char* option) {
    return strncmp(token, option, strlen(option)) == 0;
}

std::string withoutQuotes(const char* value) {
    std::string v = value;
    if (!v.empty() && v[0] == '"') {
        if (v.size() > 1 && v.back() == '"') v.pop_back();
        v.erase(0, 1);
    }
    return v;
}

void applyToken(const char* token, bool allowDeleteAdminShares, RemovalRequest& s) {
    if (exact(token, "/S") || exact(token, "/SILENT")) {
        s.silent = true;
    } else if (prefix(token, "/LOG=")) {
        s.logFileName = token + 5;
        s.logGiven = true;
    } else if (prefix(token, "/START")) {
        s.startRequested = true;
    } else if (prefix(token, "/NOFIXREG")) {
        s.fixRegistry = false;
    } else if (prefix(token, "/NOFIXSHARE")) {
        s.fixShares = false;
    } else if (allowDeleteAdminShares && prefix(token, "/DELADMIN")) {
        s.deleteAdminShares = true;
    } else if (prefix(token, "/MAPPED")) {
        s.scanMappedDrives = true;
    } else if (exact(token, "/NOFILESCAN")) {
        s.noFileScan = true;
    } else if (exact(token, "/NOVULNCHECK")) {
        s.noVulnCheck = true;
    } else if (prefix(token, "/EXCLUDE=")) {
        s.excludePath = withoutQuotes(token + 9);
        s.excludeGiven = true;
    } else if (prefix(token, "/RWPWD=")) {
        s.rwPassword.assign(token + 7);
        s.rwPasswordGiven = true;
    } else if (prefix(token, "/ROPWD=")) {
        s.roPassword.assign(token + 7);
        s.roPasswordGiven = true;
    } else if (prefix(token, "/HELP") || prefix(token, "/H") || prefix(token, "/?")) {
        s.helpRequested = true;
    } else if (prefix(token, "/NOSILENTREBOOT")) {
        s.noSilentReboot = true;
    } else if (exact(token, "/RESULTCODE")) {
        s.resultCodeRequested = true;
    } else if (exact(token, "/DETECTONLY")) {
        s.detectOnly = true;
    } else if (prefix(token, "/QUARANTINE=")) {
        s.quarantineFolder = token + 12;
    } else if (prefix(token, "/RESTORE=")) {
        s.restoreFolder = token + 9;
    } else if (prefix(token, "/ITEM=")) {
        s.restoreItem = token + 6;
    }
}

}  // namespace

void parseCommandLine(const char* commandLine, bool allowDeleteAdminShares,
                      RemovalRequest& settings) {
    size_t length = strlen(commandLine);
    if (length > kParsedLength) length = kParsedLength;
    WipedBytes<kParsedLength + 1> line;
    memcpy(line.bytes, commandLine, length);
    upperCaseAnsi(line.bytes, length);

    // The program path ends at the closing quote, or at the first blank.
    char* text = line.bytes;
    if (*text == '\0') return;
    char* end = strchr(text + 1, text[0] == '"' ? '"' : ' ');
    if (!end) return;

    char* position = end;
    for (;;) {
        ++position;  // over the character that ended the previous item
        while (*position == ' ') ++position;
        if (*position == '\0') return;
        char* token = position;
        while (*position != ' ' && *position != '\0') ++position;
        char terminator = *position;
        *position = '\0';
        applyToken(token, allowDeleteAdminShares, settings);
        if (terminator == '\0') return;
    }
}
