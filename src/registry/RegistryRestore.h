#pragma once

class MachineActions;
struct QuarantineItem;

enum class RegistryRestore {
    PutBack,
    AlreadyInPlace,  // the value is there with the same type and data
    Failed,          // not a key path this machine has, or it could not be written
};

// A RegistryValue item: its key made when missing, the value written with its
// old type and data. The origin starts with the root's full name
// (HKEY_LOCAL_MACHINE\..., letter case aside).
RegistryRestore restoreRegistryValue(MachineActions& actions, const QuarantineItem& item);

// A RegistryKey item: the key and every value and subkey of its tree made
// again; values of the same name that are there now take the tree's.
RegistryRestore restoreRegistryKey(MachineActions& actions, const QuarantineItem& item);
