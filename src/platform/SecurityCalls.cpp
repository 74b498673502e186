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
