#include <cstdlib>

#include "platform/LazyCalls.h"
#include "process/SnapshotCursor.h"

namespace {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

}  // namespace

bool setTokenPrivilege(HANDLE token, const char* privilege, bool enable, bool* wasEnabled) {
    LUID id = {};
    if (!advapi32::LookupPrivilegeValueA(nullptr, privilege, &id)) return false;
    DWORD size = 0;
    if (!advapi32::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size) &&
        kernel32::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::unique_ptr<void, FreeDeleter> buffer(std::malloc(size ? size : sizeof(TOKEN_PRIVILEGES)));
    if (!buffer) return false;
    if (!advapi32::GetTokenInformation(token, TokenPrivileges, buffer.get(), size, &size))
        return false;
    const TOKEN_PRIVILEGES* held = static_cast<const TOKEN_PRIVILEGES*>(buffer.get());
    if (held->PrivilegeCount == 0) return false;
    const LUID_AND_ATTRIBUTES* found = nullptr;
    for (DWORD i = 0; i < held->PrivilegeCount && !found; ++i)
        if (held->Privileges[i].Luid.LowPart == id.LowPart &&
            held->Privileges[i].Luid.HighPart == id.HighPart)
            found = &held->Privileges[i];
    if (!found) return false;
    bool enabled = (found->Attributes & SE_PRIVILEGE_ENABLED) != 0;
    if (wasEnabled) *wasEnabled = enabled;
    if (enabled == enable) return true;
    TOKEN_PRIVILEGES change = {};
    change.PrivilegeCount = 1;
    change.Privileges[0].Luid = id;
    change.Privileges[0].Attributes = enable ? (found->Attributes | SE_PRIVILEGE_ENABLED)
                                             : (found->Attributes & ~SE_PRIVILEGE_ENABLED);
    return advapi32::AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr) &&
           kernel32::GetLastError() == 0;
}
