#pragma once
#include <windows.h>

#include "platform/SecurityCalls.h"
#include "platform/UniqueHandle.h"

// The security of the registry key that holds the machine's quarantine
// secret, on the NT family: full access for the local system and the built-in
// Administrators group, no one else, nothing inherited from the key above.
// The calls are looked up at run time (the 95 family has none of them); the
// library stays loaded while the object lives.
class SecretKeySecurity {
public:
    SecretKeySecurity() = default;
    SecretKeySecurity(const SecretKeySecurity&) = delete;
    SecretKeySecurity& operator=(const SecretKeySecurity&) = delete;

    // Builds the descriptor; false when a call it needs is missing or fails.
    bool build();
    // For RegCreateKeyExA: null until built.
    SECURITY_ATTRIBUTES* attributes() { return built_ ? &attributes_ : nullptr; }
    // Puts the descriptor's access list on a key that already existed.
    bool applyTo(HKEY key) const;

private:
    UniqueLibrary library_;
    DescriptorCalls calls_ = {};
    decltype(&::RegSetKeySecurity) setKeySecurity_ = nullptr;
    UniqueLocal acl_;
    UniqueLocal descriptor_;
    SECURITY_ATTRIBUTES attributes_ = {};
    bool built_ = false;
};
