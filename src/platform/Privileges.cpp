#include "platform/Privileges.h"

#include <aclapi.h>

#include "platform/EntryLookup.h"
#include "platform/PlatformInfo.h"
#include "platform/SecurityCalls.h"
#include "platform/UniqueHandle.h"

namespace {

constexpr DWORD kAccountNameRoom = 520;

struct AdminCalls {
    // Required to exist, though the check calls only the SID ones.
    DescriptorCalls descriptor;
    decltype(&::OpenProcessToken) openProcessToken;
    decltype(&::GetTokenInformation) getTokenInformation;
    decltype(&::EqualSid) equalSid;
    decltype(&::LookupAccountSidA) lookupAccountSid;

    bool load(HMODULE library) {
        return descriptor.load(library) && lookUp(library, "OpenProcessToken", openProcessToken) &&
               lookUp(library, "GetTokenInformation", getTokenInformation) &&
               lookUp(library, "EqualSid", equalSid) &&
               lookUp(library, "LookupAccountSidA", lookupAccountSid);
    }
};

// Visits the token's groups; the flag ends at 1 only for an enabled
// Administrators group whose account can be looked up.
void markAdministrator(const AdminCalls& calls, const TOKEN_GROUPS& groups, PSID administrators,
                       DWORD* isAdmin) {
    *isAdmin = 0;
    for (DWORD i = 0; i < groups.GroupCount; ++i) {
        char name[kAccountNameRoom];
        char domain[kAccountNameRoom];
        DWORD nameSize = kAccountNameRoom;
        DWORD domainSize = kAccountNameRoom;
        SID_NAME_USE use;
        if (!calls.lookupAccountSid(nullptr, groups.Groups[i].Sid, name, &nameSize, domain,
                                    &domainSize, &use))
            continue;
        if (calls.equalSid(groups.Groups[i].Sid, administrators) &&
            (groups.Groups[i].Attributes & SE_GROUP_ENABLED))
            *isAdmin = 1;
    }
}

DWORD checkGroups(const AdminCalls& calls, HANDLE token, DWORD* isAdmin) {
    DWORD size = 0;
    calls.getTokenInformation(token, TokenGroups, nullptr, 0, &size);
    HLOCAL block = LocalAlloc(LPTR, size);
    if (!block) return GetLastError();
    DWORD status = 0;
    if (!calls.getTokenInformation(token, TokenGroups, block, size, &size)) {
        status = GetLastError();
    } else {
        OwnedSid administrators(calls.descriptor.freeSid);
        if (!allocateAdministratorsSid(calls.descriptor, administrators))
            status = GetLastError();
        else
            markAdministrator(calls, *static_cast<TOKEN_GROUPS*>(block), administrators.get(),
                              isAdmin);
    }
    if (LocalFree(block)) status = GetLastError();
    return status;
}

bool enablePrivilege(const char* privilege) {
    if (!platformInfo.isNT) return true;
    UniqueLibrary library(LoadLibraryA("ADVAPI32.DLL"));
    if (!library) return false;
    decltype(&::OpenProcessToken) openProcessToken;
    decltype(&::LookupPrivilegeValueA) lookupPrivilegeValue;
    decltype(&::AdjustTokenPrivileges) adjustTokenPrivileges;
    if (!lookUp(library.get(), "OpenProcessToken", openProcessToken) ||
        !lookUp(library.get(), "LookupPrivilegeValueA", lookupPrivilegeValue) ||
        !lookUp(library.get(), "AdjustTokenPrivileges", adjustTokenPrivileges))
        return true;

    UniqueHandle token;
    if (!openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put())) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!lookupPrivilegeValue("", privilege, &privileges.Privileges[0].Luid)) return false;
    // Succeeds also when the token does not hold the privilege; that is not a failure here.
    return adjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
}

}  // namespace

DWORD checkAdministrator(DWORD* isAdmin) {
    UniqueLibrary library(LoadLibraryA("advapi32.dll"));
    if (!library) return 0;
    AdminCalls calls;
    if (!calls.load(library.get())) return 0;
    if (!isAdmin) return ERROR_INVALID_PARAMETER;

    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId()));
    if (!process) return GetLastError();
    UniqueHandle token;
    if (!calls.openProcessToken(process.get(), TOKEN_QUERY, token.put())) return GetLastError();
    return checkGroups(calls, token.get(), isAdmin);
}

bool enableDebugPrivilege() { return enablePrivilege("SeDebugPrivilege"); }

bool enableShutdownPrivilege() { return enablePrivilege("SeShutdownPrivilege"); }
