#include <gtest/gtest.h>

#include "platform/LazyCalls.h"
#include "platform/LazyFallbacks.h"
#include "registry/ProcessPrivilege.h"
#include "registry/RegistryLab.h"

namespace {

TEST(SetProcessPrivilege, SwitchesTheTokenPrivilege) {
    for (const char* name : {"SeRestorePrivilege", "SeBackupPrivilege"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(setTestPrivilege(name, false));
        EXPECT_NE(0, setProcessPrivilege(name, 1));
        EXPECT_TRUE(privilegeEnabled(name));
        EXPECT_NE(0, setProcessPrivilege(name, 1)) << "enabling twice";
        EXPECT_TRUE(privilegeEnabled(name));
        EXPECT_NE(0, setProcessPrivilege(name, 0));
        EXPECT_FALSE(privilegeEnabled(name));
    }
    EXPECT_EQ(0, setProcessPrivilege("SeNoSuchPrivilege", 1));
}

// Replaces one lazily bound slot for the owner's lifetime.
template <typename Fn>
class SlotSwap {
public:
    SlotSwap(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~SlotSwap() { slot_ = saved_; }
    SlotSwap(const SlotSwap&) = delete;
    SlotSwap& operator=(const SlotSwap&) = delete;

private:
    Fn& slot_;
    Fn saved_;
};

int tokensOpened = 0;
int handlesClosed = 0;
bool closeFails = false;

BOOL WINAPI countingOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    BOOL opened = OpenProcessToken(process, access, token);
    if (opened) ++tokensOpened;
    return opened;
}

BOOL WINAPI countingCloseHandle(HANDLE handle) {
    ++handlesClosed;
    return CloseHandle(handle) && !closeFails;
}

BOOL WINAPI adjustFails(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI lookupIsMissing(LPCSTR, LPCSTR, PLUID) {
    throw new _dynamic_dll_exception{"LookupPrivilegeValueA"};
}

BOOL WINAPI adjustIsMissing(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) {
    throw new _dynamic_dll_exception{"AdjustTokenPrivileges"};
}

struct FailureCase {
    const char* note;
    decltype(advapi32::OpenProcessToken) open;
    decltype(advapi32::LookupPrivilegeValueA) lookup;
    decltype(advapi32::AdjustTokenPrivileges) adjust;
    const char* privilege;
    bool failingClose;
    int result;
    int closes;  // every opened token is closed, and nothing else
};

// The token is closed on every path; an entry the platform lacks ends the
// call with failure instead of an exception.
TEST(SetProcessPrivilege, ClosesTheTokenOnEveryPath) {
    auto realLookup = advapi32::LookupPrivilegeValueA;
    auto realAdjust = advapi32::AdjustTokenPrivileges;
    auto notImplemented = reinterpret_cast<decltype(advapi32::OpenProcessToken)>(
        reinterpret_cast<void (*)()>(openProcessTokenFallback()));
    const FailureCase cases[] = {
        {"success", countingOpenProcessToken, realLookup, realAdjust, "SeRestorePrivilege", false,
         1, 1},
        {"unknown privilege", countingOpenProcessToken, realLookup, realAdjust, "SeNoSuchPrivilege",
         false, 0, 1},
        {"adjustment fails", countingOpenProcessToken, realLookup, adjustFails,
         "SeRestorePrivilege", false, 0, 1},
        {"look-up entry missing", countingOpenProcessToken, lookupIsMissing, realAdjust,
         "SeRestorePrivilege", false, 0, 1},
        {"adjustment entry missing", countingOpenProcessToken, realLookup, adjustIsMissing,
         "SeRestorePrivilege", false, 0, 1},
        {"closing fails", countingOpenProcessToken, realLookup, realAdjust, "SeRestorePrivilege",
         true, 0, 1},
        {"no process tokens on this platform", notImplemented, realLookup, realAdjust,
         "SeRestorePrivilege", false, 0, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.note);
        tokensOpened = 0;
        handlesClosed = 0;
        closeFails = c.failingClose;
        {
            SlotSwap<decltype(advapi32::OpenProcessToken)> open(advapi32::OpenProcessToken, c.open);
            SlotSwap<decltype(advapi32::LookupPrivilegeValueA)> lookup(
                advapi32::LookupPrivilegeValueA, c.lookup);
            SlotSwap<decltype(advapi32::AdjustTokenPrivileges)> adjust(
                advapi32::AdjustTokenPrivileges, c.adjust);
            SlotSwap<decltype(kernel32::CloseHandle)> close(kernel32::CloseHandle,
                                                            countingCloseHandle);
            EXPECT_EQ(c.result, setProcessPrivilege(c.privilege, 1) != 0 ? 1 : 0);
        }
        EXPECT_EQ(c.closes, handlesClosed);
        if (c.open == countingOpenProcessToken) {
            EXPECT_EQ(1, tokensOpened);
        }
        setTestPrivilege("SeRestorePrivilege", false);
    }
    closeFails = false;
}

}  // namespace
