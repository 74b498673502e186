#include "run/MachineSecret.h"

#include <windows.h>

#include <cstring>

#include "platform/PlatformInfo.h"
#include "platform/RandomBytes.h"
#include "platform/SecretText.h"
#include "platform/UniqueHandle.h"
#include "run/SecretKeySecurity.h"

namespace {

enum class Reading { Found, Missing, Unusable };

Reading readSecret(uint8_t (&secret)[kMachineSecretSize]) {
    UniqueKey key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSecretKeyPath, 0, KEY_QUERY_VALUE, key.put());
    if (status == ERROR_FILE_NOT_FOUND) return Reading::Missing;
    if (status != ERROR_SUCCESS) return Reading::Unusable;
    uint8_t value[kMachineSecretSize + 1];
    DWORD type = 0, size = sizeof value;
    status = RegQueryValueExA(key.get(), kSecretValueName, nullptr, &type, value, &size);
    if (status == ERROR_FILE_NOT_FOUND) return Reading::Missing;
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != kMachineSecretSize)
        return Reading::Unusable;
    memcpy(secret, value, kMachineSecretSize);
    wipeSecret(value, sizeof value);
    return Reading::Found;
}

// The secret's key, made with the administrators-only security on NT and given
// it again once open.
bool openForWriting(UniqueKey& key) {
    SecretKeySecurity security;
    const bool secured = runningOnNT();
    if (secured && !security.build()) return false;
    UniqueKey parent;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Remedex", 0, nullptr, 0, KEY_CREATE_SUB_KEY,
                        nullptr, parent.put(), nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExA(parent.get(), "Quarantine", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | (secured ? WRITE_DAC : 0),
                        security.attributes(), key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // Set again, whatever the creation did: the key may have been there already
    // (and Wine's registry ignores a descriptor given at creation).
    return !secured || security.applyTo(key.get());
}

}  // namespace

bool readMachineSecret(uint8_t (&secret)[kMachineSecretSize]) {
    return readSecret(secret) == Reading::Found;
}

SecretOutcome machineSecret(uint8_t (&secret)[kMachineSecretSize]) {
    switch (readSecret(secret)) {
        case Reading::Found:
            return SecretOutcome::Read;
        case Reading::Unusable:
            return SecretOutcome::Failed;
        case Reading::Missing:
            break;
    }
    UniqueKey key;
    if (!openForWriting(key)) return SecretOutcome::Failed;
    uint8_t made[kMachineSecretSize];
    randomBytes(made, sizeof made);
    LONG status = RegSetValueExA(key.get(), kSecretValueName, 0, REG_BINARY, made, sizeof made);
    wipeSecret(made, sizeof made);
    // Items tagged with a secret that a power loss then takes away could never
    // be restored: it is on disk before anything is tagged with it.
    if (status != ERROR_SUCCESS || RegFlushKey(key.get()) != ERROR_SUCCESS)
        return SecretOutcome::Failed;
    return readSecret(secret) == Reading::Found ? SecretOutcome::Made : SecretOutcome::Failed;
}
