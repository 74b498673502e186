#pragma once
#include <cstddef>
#include <cstdint>

// The machine's quarantine secret: 32 random bytes that tag every item this
// machine stores, so that a restore refuses items any other writer of the
// share made. Kept in HKEY_LOCAL_MACHINE\SOFTWARE\Remedex\Quarantine, value
// "Key" (REG_BINARY), made on first use.
//
// On the NT family the key grants full access to the local system and the
// Administrators group and to no one else, so only an administrator of this
// machine can tag items for it. The 95 family's registry has no security: any
// local user can read the secret there, and it only stops other machines.
constexpr char kSecretKeyPath[] = "SOFTWARE\\Remedex\\Quarantine";
constexpr char kSecretValueName[] = "Key";
constexpr size_t kMachineSecretSize = 32;

enum class SecretOutcome {
    Read,    // the secret was there
    Made,    // there was none: one was made, stored, flushed and read back
    Failed,  // none could be read or made, or the value there is not a secret
             // (another type or size: it is left alone, as items may depend on it)
};

SecretOutcome machineSecret(uint8_t (&secret)[kMachineSecretSize]);

// The secret already there, made by nothing: a restore must never make one,
// since items it would then accept could only be its own. False when there is
// none or the value there is not a secret.
bool readMachineSecret(uint8_t (&secret)[kMachineSecretSize]);
