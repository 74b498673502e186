#include "platform/PrivateFolderSecurity.h"

#include <aclapi.h>

#include "platform/EntryLookup.h"
#include "platform/SecurityCalls.h"

namespace {

struct FolderSecurityCalls {
    DescriptorCalls descriptor;
    decltype(&::OpenProcessToken) openProcessToken;
    decltype(&::GetTokenInformation) getTokenInformation;
    // Windows 2000 and later: without it, NT 4.0 inherits nothing anyway.
    decltype(&::SetSecurityDescriptorControl) setSecurityDescriptorControl;

    bool load(HMODULE library) {
        lookUp(library, "SetSecurityDescriptorControl", setSecurityDescriptorControl);
        return descriptor.load(library) && lookUp(library, "OpenProcessToken", openProcessToken) &&
               lookUp(library, "GetTokenInformation", getTokenInformation);
    }
};

// The account the process runs under, as a TOKEN_USER block; empty when the
// token cannot be read.
UniqueLocal processUser(const FolderSecurityCalls& calls) {
    UniqueHandle token;
    if (!calls.openProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return UniqueLocal();
    DWORD size = 0;
    calls.getTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return UniqueLocal();
    UniqueLocal user(LocalAlloc(LPTR, size));
    if (!user || !calls.getTokenInformation(token.get(), TokenUser, user.get(), size, &size))
        return UniqueLocal();
    return user;
}

EXPLICIT_ACCESS_A fullControl(PSID sid, TRUSTEE_TYPE type) {
    return grantingEntry(sid, type, GENERIC_ALL, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
}

}  // namespace

bool PrivateFolderSecurity::build() {
    UniqueLibrary library(LoadLibraryA("ADVAPI32.DLL"));
    FolderSecurityCalls calls = {};
    if (!library || !calls.load(library.get())) return false;
    OwnedSid administrators(calls.descriptor.freeSid);
    if (!allocateAdministratorsSid(calls.descriptor, administrators)) return false;
    UniqueLocal user = processUser(calls);

    EXPLICIT_ACCESS_A entries[2] = {fullControl(administrators.get(), TRUSTEE_IS_GROUP)};
    ULONG count = 1;
    if (user)
        entries[count++] =
            fullControl(static_cast<TOKEN_USER*>(user.get())->User.Sid, TRUSTEE_IS_USER);
    PACL acl = nullptr;
    DWORD status = calls.descriptor.setEntriesInAcl(count, entries, nullptr, &acl);
    acl_.reset(acl);
    if (status != ERROR_SUCCESS) return false;

    descriptor_.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor_ ||
        !calls.descriptor.initializeSecurityDescriptor(descriptor_.get(),
                                                       SECURITY_DESCRIPTOR_REVISION) ||
        !calls.descriptor.setSecurityDescriptorDacl(descriptor_.get(), TRUE,
                                                    static_cast<PACL>(acl_.get()), FALSE))
        return false;
    if (calls.setSecurityDescriptorControl &&
        !calls.setSecurityDescriptorControl(descriptor_.get(), SE_DACL_PROTECTED,
                                            SE_DACL_PROTECTED))
        return false;
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = descriptor_.get();
    attributes_.bInheritHandle = FALSE;
    built_ = true;
    return true;
}
