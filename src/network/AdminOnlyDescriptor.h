#pragma once
#include <windows.h>

#include "platform/SecurityCalls.h"
#include "platform/UniqueHandle.h"

// Every right on a share: what the administrators-only descriptor grants, and
// what an entry open to everyone gives.
constexpr DWORD kFullAccess = 0x1F01FF;

// A security descriptor whose discretionary list has one entry: full access
// (0x1F01FF) for the built-in Administrators group, not inherited. Its SID,
// list and descriptor are released, in that reverse order, when it goes; the
// calls' library must stay loaded until then.
class AdminOnlyDescriptor {
public:
    explicit AdminOnlyDescriptor(const DescriptorCalls& calls);
    AdminOnlyDescriptor(const AdminOnlyDescriptor&) = delete;
    AdminOnlyDescriptor& operator=(const AdminOnlyDescriptor&) = delete;

    // Builds it. On failure writes the failing step's diagnostic with the
    // thread's last error to the standard output and answers false.
    bool build();
    // The descriptor, or null when it has not been built.
    PSECURITY_DESCRIPTOR get() const { return built_ ? descriptor_.get() : nullptr; }

private:
    const DescriptorCalls& calls_;
    OwnedSid administrators_;
    UniqueLocal acl_;
    UniqueLocal descriptor_;
    bool built_ = false;
};
