// Runs once in a prefix set to each Windows version; the lab states the
// setting in Wine's own registry value, which the test reads to pick its row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TokenPrivileges.h"
#include "platform/LazyCallTable.h"
#include "platform/OpenThreadFallback.h"
#include "platform/PlatformInfo.h"
#include "platform/Privileges.h"

namespace {

enum class Routine { NotImplemented, Nt4 };

struct VersionRow {
    const char* setting;
    DWORD platformId, major, minor;
    PlatformInfo flags;  // isNT, isNT4, isWin2000, isWinXP, is9x, isWin95, isWin98, isWinME
    int recognised;
    // The substitute chosen when KERNEL32 lacks OpenThread. Wine serves its 95-family
    // settings from an NT kernel, which the Windows 95/98 routine refuses to walk.
    Routine openThread;
};

const VersionRow kRows[] = {
    {"win95", 1, 4, 0, {0, 0, 0, 0, 1, 1, 0, 0}, 1, Routine::NotImplemented},
    {"win98", 1, 4, 10, {0, 0, 0, 0, 1, 0, 1, 0}, 1, Routine::NotImplemented},
    {"winme", 1, 4, 90, {0, 0, 0, 0, 1, 0, 0, 1}, 1, Routine::NotImplemented},
    {"nt40", 2, 4, 0, {1, 1, 0, 0, 0, 0, 0, 0}, 1, Routine::Nt4},
    {"win2k", 2, 5, 0, {1, 0, 1, 0, 0, 0, 0, 0}, 1, Routine::NotImplemented},
    {"winxp", 2, 5, 1, {1, 0, 0, 1, 0, 0, 0, 0}, 1, Routine::NotImplemented},
    {"win2003", 2, 5, 2, {1, 0, 0, 0, 0, 0, 0, 0}, 0, Routine::NotImplemented},
    {"win10", 2, 6, 2, {1, 0, 0, 0, 0, 0, 0, 0}, 0, Routine::NotImplemented},
};

std::string wineVersionSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return "";
    char value[64] = {};
    DWORD size = sizeof(value) - 1;
    LONG result =
        RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : "";
}

const VersionRow* currentRow() {
    std::string setting = wineVersionSetting();
    for (const VersionRow& row : kRows)
        if (setting == row.setting) return &row;
    return nullptr;
}

class PlatformVersion : public testing::Test {
protected:
    void SetUp() override {
        row = currentRow();
        ASSERT_NE(nullptr, row) << "unknown Wine version setting \"" << wineVersionSetting()
                                << "\"";
    }
    const VersionRow* row = nullptr;
};

TEST_F(PlatformVersion, TheLabReportsTheVersionOfItsSetting) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(row->platformId, version.dwPlatformId);
    EXPECT_EQ(row->major, version.dwMajorVersion);
    EXPECT_EQ(row->minor, version.dwMinorVersion);
}

TEST_F(PlatformVersion, IdentifySetsTheFlagsOfTheVersionAndNothingElse) {
    EXPECT_EQ(row->recognised, identifyPlatform());
    EXPECT_EQ(row->flags.isNT, platformInfo.isNT);
    EXPECT_EQ(row->flags.isNT4, platformInfo.isNT4);
    EXPECT_EQ(row->flags.isWin2000, platformInfo.isWin2000);
    EXPECT_EQ(row->flags.isWinXP, platformInfo.isWinXP);
    EXPECT_EQ(row->flags.is9x, platformInfo.is9x);
    EXPECT_EQ(row->flags.isWin95, platformInfo.isWin95);
    EXPECT_EQ(row->flags.isWin98, platformInfo.isWin98);
    EXPECT_EQ(row->flags.isWinME, platformInfo.isWinME);

    // A second identification (the run does one) changes nothing.
    EXPECT_EQ(row->recognised, identifyPlatform());
    EXPECT_EQ(0, std::memcmp(&row->flags, &platformInfo, sizeof(PlatformInfo)));
}

TEST_F(PlatformVersion, RunningOnNTFollowsThePlatformFamily) {
    EXPECT_EQ(row->platformId == VER_PLATFORM_WIN32_NT, runningOnNT());
}

TEST_F(PlatformVersion, PrivilegesAreSwitchedOnOnlyOnTheNTFamily) {
    identifyPlatform();
    const char* const names[] = {"SeDebugPrivilege", "SeShutdownPrivilege"};
    bool (*const operations[])() = {&enableDebugPrivilege, &enableShutdownPrivilege};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // Wine's token holds both; start from the disabled state.
        ASSERT_TRUE(adjustPrivilege(names[i], false));
        ASSERT_EQ(0, privilegeState(names[i]));
        EXPECT_TRUE(operations[i]());
        // Off the NT family the operation answers true without touching the token.
        EXPECT_EQ(row->flags.isNT ? 1 : 0, privilegeState(names[i]));
    }
}

TEST_F(PlatformVersion, WineRunsAsAnAdministratorOnEverySetting) {
    DWORD isAdmin = 7;
    EXPECT_EQ(0u, checkAdministrator(&isAdmin));
    EXPECT_EQ(1u, isAdmin);
}

TEST_F(PlatformVersion, TheOpenThreadSubstituteFollowsTheVersionAnswer) {
    FARPROC expected = asFarproc(&openThreadNotImplemented);
    if (row->openThread == Routine::Nt4) expected = asFarproc(&openThreadNt4);
    EXPECT_EQ(expected, chooseOpenThreadRoutine());
}

}  // namespace
