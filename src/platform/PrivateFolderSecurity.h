#pragma once
#include <windows.h>

#include "platform/UniqueHandle.h"

// The security of a folder that only the run may change, on the NT family:
// full control for the built-in Administrators group and for the account the
// program runs under (so that a run without administrator rights can still
// use and remove it), inherited by every file and folder made inside, and
// nothing inherited from the folder above. The security calls are looked up
// in the security library at run time (the 95 family has none of them).
class PrivateFolderSecurity {
public:
    PrivateFolderSecurity() = default;
    PrivateFolderSecurity(const PrivateFolderSecurity&) = delete;
    PrivateFolderSecurity& operator=(const PrivateFolderSecurity&) = delete;

    // Builds the descriptor; false when a call it needs is missing or fails.
    bool build();
    // For CreateDirectoryA: null until built.
    SECURITY_ATTRIBUTES* attributes() { return built_ ? &attributes_ : nullptr; }

private:
    UniqueLocal acl_;
    UniqueLocal descriptor_;
    SECURITY_ATTRIBUTES attributes_ = {};
    bool built_ = false;
};
