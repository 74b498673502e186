#include "network/GuestAccount.h"

#include <windows.h>

#include <lm.h>

#include "platform/EntryLookup.h"
#include "platform/LookedUpResource.h"
#include "platform/UniqueHandle.h"

namespace {
wchar_t kGuest[] = L"Guest";
}  // namespace

int removeGuestFromAdministrators() {
    UniqueLibrary netapi(LoadLibraryA("netapi32.dll"));
    decltype(&::NetLocalGroupDelMembers) delMembers;
    if (!netapi || !lookUp(netapi.get(), "NetLocalGroupDelMembers", delMembers)) return 0;
    LOCALGROUP_MEMBERS_INFO_3 member = {kGuest};
    return delMembers(nullptr, L"Administrators", 3, reinterpret_cast<LPBYTE>(&member), 1) ==
                   NERR_Success
               ? 1
               : 0;
}

int disableGuestAccount() {
    UniqueLibrary netapi(LoadLibraryA("netapi32.dll"));
    decltype(&::NetUserGetInfo) getInfo;
    decltype(&::NetUserSetInfo) setInfo;
    decltype(&::NetApiBufferFree) bufferFree;
    if (!netapi || !lookUp(netapi.get(), "NetUserGetInfo", getInfo) ||
        !lookUp(netapi.get(), "NetUserSetInfo", setInfo) ||
        !lookUp(netapi.get(), "NetApiBufferFree", bufferFree))
        return 0;

    LookedUpResource<USER_INFO_1*, decltype(&::NetApiBufferFree)> user(bufferFree);
    getInfo(nullptr, kGuest, 1, reinterpret_cast<LPBYTE*>(user.put()));
    if (!user) return 0;
    user.get()->usri1_flags |= UF_ACCOUNTDISABLE;
    DWORD faultyParameter = 0;
    return setInfo(nullptr, kGuest, 1, reinterpret_cast<LPBYTE>(user.get()), &faultyParameter) ==
                   NERR_Success
               ? 1
               : 0;
}
