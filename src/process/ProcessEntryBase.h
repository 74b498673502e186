#pragma once
#include "process/SnapshotCursor.h"

// What both providers' process lists share: the memory region list and termination.
class ProcessEntryBase : public ProcessEntry {
public:
    RegionEntry* memoryRegions() override;
    bool terminate() override;
};
