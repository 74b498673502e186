#include <windows.h>

#include <aclapi.h>
#include <lm.h>

#include <cstring>

#include "network/AdminOnlyDescriptor.h"
#include "network/ShareSecuring.h"
#include "platform/EntryLookup.h"
#include "platform/LookedUpResource.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"
#include "run/Quarantine.h"

namespace {

const char kSharesKey[] = "SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares";
constexpr DWORD kShareNameRoom = 261;

struct ShareCalls {
    decltype(&::NetShareGetInfo) netShareGetInfo;
    decltype(&::NetApiBufferFree) netApiBufferFree;
    DescriptorCalls descriptor;
    decltype(&::GetExplicitEntriesFromAclA) getExplicitEntriesFromAcl;
    decltype(&::GetSecurityDescriptorDacl) getSecurityDescriptorDacl;
    // May be missing: every share then reads as unreadable.
    decltype(&::GetNamedSecurityInfoA) getNamedSecurityInfo;

    bool load(HMODULE netapi, HMODULE advapi) {
        lookUp(advapi, "GetNamedSecurityInfoA", getNamedSecurityInfo);
        return lookUp(netapi, "NetShareGetInfo", netShareGetInfo) &&
               lookUp(netapi, "NetApiBufferFree", netApiBufferFree) && descriptor.load(advapi) &&
               lookUp(advapi, "GetExplicitEntriesFromAclA", getExplicitEntriesFromAcl) &&
               lookUp(advapi, "GetSecurityDescriptorDacl", getSecurityDescriptorDacl);
    }
};

using ShareRecord = LookedUpResource<SHARE_INFO_502*, decltype(&::NetApiBufferFree)>;

bool isEveryoneWithFullAccess(const EXPLICIT_ACCESS_A& entry) {
    return entry.grfAccessPermissions == kFullAccess && entry.grfAccessMode == SET_ACCESS &&
           entry.Trustee.TrusteeForm == TRUSTEE_IS_NAME &&
           entry.Trustee.TrusteeType == TRUSTEE_IS_WELL_KNOWN_GROUP && entry.Trustee.ptstrName &&
           strcmp(entry.Trustee.ptstrName, "Everyone") == 0;
}

// Whether a descriptor lets everyone in: none at all, no discretionary list, or
// a list whose one entry gives Everyone full access.
bool isOpenToEveryone(const ShareCalls& calls, PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor) return true;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!calls.getSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return false;
    if (!present || !dacl) return true;
    ULONG count = 0;
    PEXPLICIT_ACCESS_A entries = nullptr;
    if (calls.getExplicitEntriesFromAcl(dacl, &count, &entries) != ERROR_SUCCESS) return false;
    UniqueLocal ownedEntries(entries);
    return entries && count == 1 && isEveryoneWithFullAccess(entries[0]);
}

// The share's security as the security calls read it; null when they cannot.
UniqueLocal readSecurity(const ShareCalls& calls, char* shareName) {
    if (!calls.getNamedSecurityInfo) return UniqueLocal();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    if (calls.getNamedSecurityInfo(shareName, SE_LMSHARE,
                                   DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, &dacl, &sacl, &descriptor) != ERROR_SUCCESS)
        return UniqueLocal();
    return UniqueLocal(descriptor);
}

bool writeDescriptor(MachineActions& actions, LPWSTR shareName, SHARE_INFO_502* record,
                     PSECURITY_DESCRIPTOR descriptor) {
    record->shi502_security_descriptor = descriptor;
    return actions.setShareNT(shareName, record) == NERR_Success;
}

bool readRecord(const ShareCalls& calls, LPWSTR shareName, ShareRecord& record) {
    return calls.netShareGetInfo(nullptr, shareName, 502,
                                 reinterpret_cast<LPBYTE*>(record.put())) == NERR_Success &&
           record;
}

void secureShare(MachineActions& actions, Quarantine& quarantine, const ShareCalls& calls,
                 char* shareName, PSECURITY_DESCRIPTOR adminOnly, uint32_t* sharesFound,
                 uint32_t* sharesSecured) {
    ++*sharesFound;
    wchar_t wideName[kShareNameRoom] = {};
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, shareName, -1, wideName, kShareNameRoom);
    UniqueLocal read = readSecurity(calls, shareName);
    ShareRecord record(calls.netApiBufferFree);
    if (!readRecord(calls, wideName, record)) return;
    // When the share's security cannot be read (the read also asks for the
    // system list, which needs a privilege), the server's record holds the
    // descriptor it has.
    PSECURITY_DESCRIPTOR current = read ? read.get() : record.get()->shi502_security_descriptor;
    // Decided before anything is written: a share with permissions of its own
    // is never written, so it cannot be left locked to administrators by a
    // failed write-back, nor be locked even for a moment.
    if (!isOpenToEveryone(calls, current)) return;
    quarantine.keepRecord(ItemKind::Share, shareName, "open to everyone");
    if (writeDescriptor(actions, wideName, record.get(), adminOnly)) ++*sharesSecured;
}

void secureOrdinaryShares(MachineActions& actions, Quarantine& quarantine, const ShareCalls& calls,
                          HKEY shares, PSECURITY_DESCRIPTOR adminOnly, uint32_t* sharesFound,
                          uint32_t* sharesSecured) {
    for (DWORD index = 0;; ++index) {
        char shareName[kShareNameRoom] = {};
        DWORD nameLength = kShareNameRoom;
        if (RegEnumValueA(shares, index, shareName, &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            return;
        secureShare(actions, quarantine, calls, shareName, adminOnly, sharesFound, sharesSecured);
    }
}

// C$ to Z$: deleted, or given the administrators-only descriptor where they
// exist (never without one).
void treatAdministrativeShares(MachineActions& actions, Quarantine& quarantine,
                               const ShareCalls& calls, PSECURITY_DESCRIPTOR adminOnly,
                               int deleteAdminShares, uint32_t* sharesSecured) {
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        wchar_t shareName[] = {letter, L'$', L'\0'};
        char narrowName[] = {static_cast<char>(letter), '$', '\0'};
        if (deleteAdminShares) {
            // A record, never restored: kept only for a share that was there.
            if (actions.deleteShareNT(shareName) == NERR_Success)
                quarantine.keepRecord(ItemKind::Share, narrowName, "deleted by the run");
            continue;
        }
        if (!adminOnly) continue;
        ShareRecord record(calls.netApiBufferFree);
        if (!readRecord(calls, shareName, record)) continue;
        quarantine.keepRecord(ItemKind::Share, narrowName, "the server's own security");
        if (writeDescriptor(actions, shareName, record.get(), adminOnly)) ++*sharesSecured;
    }
}

}  // namespace

int secureSharesNT(MachineActions& actions, Quarantine& quarantine, uint32_t* sharesFound,
                   uint32_t* sharesSecured, int fixShares, int deleteAdminShares) {
    *sharesFound = 0;
    *sharesSecured = 0;
    UniqueLibrary netapi(LoadLibraryA("netapi32.dll"));
    UniqueLibrary advapi(LoadLibraryA("advapi32.dll"));
    ShareCalls calls;
    if (!netapi || !advapi || !calls.load(netapi.get(), advapi.get()) ||
        !MachineActions::shareCallsNTPresent())
        return 0;
    UniqueKey shares;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharesKey, 0, KEY_READ, shares.put()) != ERROR_SUCCESS)
        return 0;

    AdminOnlyDescriptor adminOnly(calls.descriptor);
    if (fixShares) {
        if (!adminOnly.build()) return 0;
        secureOrdinaryShares(actions, quarantine, calls, shares.get(), adminOnly.get(), sharesFound,
                             sharesSecured);
    }
    shares.reset();
    treatAdministrativeShares(actions, quarantine, calls, adminOnly.get(), deleteAdminShares,
                              sharesSecured);
    return 1;
}
