#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "registry/RegistryLab.h"

// The registry of a machine that carries Trojan.Drevok: one row per value its
// fix tables repair, with the state the fix leaves behind.
struct DrevokValue {
    HKEY root;
    const char* path;
    const char* name;
    RegValue value;
    bool removed;    // the fix deletes it
    RegValue fixed;  // otherwise its value afterwards
};

std::vector<DrevokValue> drevokState();

// The threat's values planted for the owner's lifetime, then put back as they were.
class DrevokRegistry {
public:
    DrevokRegistry();
    const std::vector<DrevokValue>& values() const { return values_; }

private:
    std::vector<DrevokValue> values_;
    std::vector<std::unique_ptr<PlantedValue>> planted_;
};
