#include <windows.h>

#include <lm.h>

#include "platform/EntryLookup.h"
#include "platform/LookedUpResource.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"

namespace {

constexpr long kMissing = -1;
wchar_t kGuest[] = L"Guest";

UniqueLibrary netapi() { return UniqueLibrary(LoadLibraryA("netapi32.dll")); }

}  // namespace

bool MachineActions::shareCallsNTPresent() {
    UniqueLibrary library = netapi();
    decltype(&::NetShareSetInfo) setInfo;
    decltype(&::NetShareDel) del;
    return library && lookUp(library.get(), "NetShareSetInfo", setInfo) &&
           lookUp(library.get(), "NetShareDel", del);
}

long MachineActions::setShareNT(const wchar_t* name, const void* record) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary library = netapi();
    decltype(&::NetShareSetInfo) setInfo;
    if (!library || !lookUp(library.get(), "NetShareSetInfo", setInfo)) return kMissing;
    DWORD faultyParameter = 0;
    long status = setInfo(nullptr, const_cast<LPWSTR>(name), 502,
                          static_cast<LPBYTE>(const_cast<void*>(record)), &faultyParameter);
    return done(status, status == NERR_Success);
}

long MachineActions::deleteShareNT(const wchar_t* name) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary library = netapi();
    decltype(&::NetShareDel) del;
    if (!library || !lookUp(library.get(), "NetShareDel", del)) return kMissing;
    long status = del(nullptr, const_cast<LPWSTR>(name), 0);
    return done(status, status == NERR_Success);
}

long MachineActions::removeGuestFromAdministrators() {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary library = netapi();
    decltype(&::NetLocalGroupDelMembers) delMembers;
    if (!library || !lookUp(library.get(), "NetLocalGroupDelMembers", delMembers)) return kMissing;
    LOCALGROUP_MEMBERS_INFO_3 member = {kGuest};
    long status = delMembers(nullptr, L"Administrators", 3, reinterpret_cast<LPBYTE>(&member), 1);
    return done(status, status == NERR_Success);
}

long MachineActions::disableGuest(bool* wasDisabled) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary library = netapi();
    decltype(&::NetUserGetInfo) getInfo;
    decltype(&::NetUserSetInfo) setInfo;
    decltype(&::NetApiBufferFree) bufferFree;
    if (!library || !lookUp(library.get(), "NetUserGetInfo", getInfo) ||
        !lookUp(library.get(), "NetUserSetInfo", setInfo) ||
        !lookUp(library.get(), "NetApiBufferFree", bufferFree))
        return kMissing;
    LookedUpResource<USER_INFO_1*, decltype(&::NetApiBufferFree)> user(bufferFree);
    getInfo(nullptr, kGuest, 1, reinterpret_cast<LPBYTE*>(user.put()));
    if (!user) return kMissing;
    if (wasDisabled) *wasDisabled = (user.get()->usri1_flags & UF_ACCOUNTDISABLE) != 0;
    user.get()->usri1_flags |= UF_ACCOUNTDISABLE;
    DWORD faultyParameter = 0;
    long status =
        setInfo(nullptr, kGuest, 1, reinterpret_cast<LPBYTE>(user.get()), &faultyParameter);
    return done(status, status == NERR_Success);
}
