#include "registry/ProcessPrivilege.h"

#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"

namespace {

// The token is closed through the same table that opened it.
struct LazyHandleTraits {
    using Type = HANDLE;
    static Type empty() { return nullptr; }
    static void close(Type h) { kernel32::CloseHandle(h); }
};
using LazyHandle = UniqueResource<LazyHandleTraits>;

int adjustPrivilege(const char* privilegeName, int enable) {
    HANDLE opened = nullptr;
    if (!advapi32::OpenProcessToken(kernel32::GetCurrentProcess(),
                                    TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return 0;
    LazyHandle token(opened);

    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    if (!advapi32::LookupPrivilegeValueA(nullptr, privilegeName, &privileges.Privileges[0].Luid))
        return 0;
    if (!advapi32::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr))
        return 0;
    return kernel32::CloseHandle(token.release()) ? 1 : 0;
}

}  // namespace

int setProcessPrivilege(const char* privilegeName, int enable) {
    try {
        return adjustPrivilege(privilegeName, enable);
    } catch (_dynamic_dll_exception* missing) {
        delete missing;
        return 0;
    }
}
