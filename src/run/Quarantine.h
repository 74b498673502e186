#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "run/MachineSecret.h"
#include "run/QuarantineFolder.h"

// What became of an original the run set out to keep before changing it.
enum class KeepOutcome {
    Off,      // the run keeps nothing (no /QUARANTINE=): go ahead
    Kept,     // a whole item is stored and listed: go ahead
    NotKept,  // it could not be stored: the original must stay as it is
};

// The run's quarantine: before a file is deleted, repaired or scheduled, and
// before a registry value or key is changed or deleted, the original is stored
// in the folder the administrator named. Without one every keep answers Off.
class Quarantine {
public:
    // The size limit when the administrator gives none.
    static constexpr uint64_t kDefaultSizeLimit = 512ull * 1024 * 1024;

    Quarantine() = default;
    ~Quarantine();
    Quarantine(const Quarantine&) = delete;
    Quarantine& operator=(const Quarantine&) = delete;

    // Makes or takes the folder and reads (or makes) this machine's secret. On
    // false the quarantine is still on: every keep then answers NotKept.
    bool open(const std::string& folder, uint64_t sizeLimit);
    bool on() const { return on_; }
    // How many items this run stored.
    uint32_t kept() const { return kept_; }

    // The file's bytes, attributes and times, read sharing with whoever holds it.
    KeepOutcome keepFile(const char* path);
    // The value `name` of the open key ("" the default value), shown as `keyPath`
    // (the key's full path from its root's full name).
    KeepOutcome keepValue(HKEY key, const char* keyPath, const char* name);
    // The key at `keyPath` under `root` with its values and subkeys.
    KeepOutcome keepKey(HKEY root, const char* subKey, const char* keyPath);
    // A process, service, share or the Guest account the run acts on, with a
    // note of its state before (never a password): recorded, never restored.
    KeepOutcome keepRecord(ItemKind kind, const char* origin, const char* before = "");

private:
    KeepOutcome store(QuarantineItem& item);

    bool on_ = false;
    bool usable_ = false;
    QuarantineFolder folder_;
    uint8_t secret_[kMachineSecretSize] = {};
    std::string computer_;
    uint32_t kept_ = 0;
};

// The full name of a root key ("HKEY_LOCAL_MACHINE"), or null for another handle.
const char* rootKeyName(HKEY root);
