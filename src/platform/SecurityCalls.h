#pragma once
#include <windows.h>

#include <aclapi.h>

#include "platform/LookedUpResource.h"

// The security calls that build a descriptor for the built-in Administrators
// group, looked up in the caller's loaded "advapi32.dll" (the 95 family has
// none of them).
struct DescriptorCalls {
    decltype(&::SetEntriesInAclA) setEntriesInAcl;
    decltype(&::InitializeSecurityDescriptor) initializeSecurityDescriptor;
    decltype(&::SetSecurityDescriptorDacl) setSecurityDescriptorDacl;
    decltype(&::AllocateAndInitializeSid) allocateAndInitializeSid;
    decltype(&::FreeSid) freeSid;

    bool load(HMODULE advapi);
};

// A SID freed through the library's own FreeSid.
using OwnedSid = LookedUpResource<PSID, decltype(&::FreeSid)>;

// Allocates the built-in Administrators group's SID (S-1-5-32-544) into `sid`,
// which must have been made with `calls.freeSid`.
bool allocateAdministratorsSid(const DescriptorCalls& calls, OwnedSid& sid);

// An entry for SetEntriesInAcl that grants `rights` to `sid` (of trustee kind
// `type`), inherited as `inheritance` says.
EXPLICIT_ACCESS_A grantingEntry(PSID sid, TRUSTEE_TYPE type, DWORD rights, DWORD inheritance);
