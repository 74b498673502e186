#include "network/AdminOnlyDescriptor.h"

#include <cstdio>

namespace {

bool fail(const char* step) {
    printf("%s Error %lu\n", step, GetLastError());
    return false;
}

}  // namespace

AdminOnlyDescriptor::AdminOnlyDescriptor(const DescriptorCalls& calls)
    : calls_(calls), administrators_(calls.freeSid) {}

bool AdminOnlyDescriptor::build() {
    if (!allocateAdministratorsSid(calls_, administrators_))
        return fail("AllocateAndInitializeSid");

    EXPLICIT_ACCESS_A entry =
        grantingEntry(administrators_.get(), TRUSTEE_IS_GROUP, kFullAccess, NO_INHERITANCE);
    PACL acl = nullptr;
    DWORD status = calls_.setEntriesInAcl(1, &entry, nullptr, &acl);
    acl_.reset(acl);
    if (status != ERROR_SUCCESS) {
        // The call answers its error instead of setting the thread's.
        SetLastError(status);
        return fail("SetEntriesInAcl");
    }

    descriptor_.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor_) return fail("LocalAlloc");
    if (!calls_.initializeSecurityDescriptor(descriptor_.get(), SECURITY_DESCRIPTOR_REVISION))
        return fail("InitializeSecurityDescriptor");
    if (!calls_.setSecurityDescriptorDacl(descriptor_.get(), TRUE, static_cast<PACL>(acl_.get()),
                                          FALSE))
        return fail("SetSecurityDescriptorDacl");
    built_ = true;
    return true;
}
