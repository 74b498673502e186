#include "run/SecretKeySecurity.h"

#include "platform/EntryLookup.h"

namespace {

bool allocateSystemSid(const DescriptorCalls& calls, OwnedSid& sid) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    return calls.allocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0,
                                          0, 0, sid.put()) != FALSE;
}

}  // namespace

bool SecretKeySecurity::build() {
    library_.reset(LoadLibraryA("ADVAPI32.DLL"));
    decltype(&::SetSecurityDescriptorControl) setControl = nullptr;
    if (!library_ || !calls_.load(library_.get()) ||
        !lookUp(library_.get(), "RegSetKeySecurity", setKeySecurity_))
        return false;
    // Windows 2000 and later: without it, NT 4.0 inherits nothing anyway.
    lookUp(library_.get(), "SetSecurityDescriptorControl", setControl);
    OwnedSid system(calls_.freeSid);
    OwnedSid administrators(calls_.freeSid);
    if (!allocateSystemSid(calls_, system) || !allocateAdministratorsSid(calls_, administrators))
        return false;
    EXPLICIT_ACCESS_A entries[2] = {
        grantingEntry(system.get(), TRUSTEE_IS_USER, KEY_ALL_ACCESS, NO_INHERITANCE),
        grantingEntry(administrators.get(), TRUSTEE_IS_GROUP, KEY_ALL_ACCESS, NO_INHERITANCE)};
    PACL acl = nullptr;
    DWORD status = calls_.setEntriesInAcl(2, entries, nullptr, &acl);
    acl_.reset(acl);
    if (status != ERROR_SUCCESS) return false;

    descriptor_.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor_ ||
        !calls_.initializeSecurityDescriptor(descriptor_.get(), SECURITY_DESCRIPTOR_REVISION) ||
        !calls_.setSecurityDescriptorDacl(descriptor_.get(), TRUE, static_cast<PACL>(acl_.get()),
                                          FALSE))
        return false;
    if (setControl && !setControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = descriptor_.get();
    attributes_.bInheritHandle = FALSE;
    built_ = true;
    return true;
}

bool SecretKeySecurity::applyTo(HKEY key) const {
    return built_ &&
           setKeySecurity_(key, DACL_SECURITY_INFORMATION, descriptor_.get()) == ERROR_SUCCESS;
}
