#include "platform/SecurityCalls.h"

#include "platform/EntryLookup.h"

bool DescriptorCalls::load(HMODULE advapi) {
    return lookUp(advapi, "SetEntriesInAclA", setEntriesInAcl) &&
           lookUp(advapi, "InitializeSecurityDescriptor", initializeSecurityDescriptor) &&
           lookUp(advapi, "SetSecurityDescriptorDacl", setSecurityDescriptorDacl) &&
           lookUp(advapi, "AllocateAndInitializeSid", allocateAndInitializeSid) &&
           lookUp(advapi, "FreeSid", freeSid);
}

bool allocateAdministratorsSid(const DescriptorCalls& calls, OwnedSid& sid) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    return calls.allocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                          DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                          sid.put()) != FALSE;
}

EXPLICIT_ACCESS_A grantingEntry(PSID sid, TRUSTEE_TYPE type, DWORD rights, DWORD inheritance) {
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = inheritance;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = type;
    entry.Trustee.ptstrName = static_cast<LPSTR>(sid);
    return entry;
}
