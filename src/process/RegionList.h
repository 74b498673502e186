#pragma once
#include "process/IndexCursor.h"
#include "process/SnapshotData.h"

// One committed, accessible region, laid out as the system's
// MEMORY_BASIC_INFORMATION with the state replaced by the caller's tag and the
// protection by the access flags.
struct RegionRecord {
    uint32_t baseAddress;
    uint32_t allocationBase;
    uint32_t allocationProtect;
    uint32_t regionSize;
    uint32_t tag;
    uint32_t access;
    uint32_t type;
};

enum RegionAccess : uint32_t {
    kRegionRead = 1,
    kRegionWrite = 2,
    kRegionExecute = 4,
    kRegionImage = 8
};

// Access flags of a system protection value and region type.
uint32_t regionAccessFlags(uint32_t protection, uint32_t type);

class RegionData : public SnapshotData {
public:
    RecordArray<RegionRecord> records;
    uint32_t processId = 0;
};

// The regions of one process in ascending address order; empty when the
// process cannot be read.
RegionData* buildRegionSnapshot(uint32_t processId);

class RegionList : public RegionEntry, public IndexCursor {
public:
    explicit RegionList(RegionData* data);
    SnapshotCursor* clone() const override;

    uint32_t processId() const override { return data_->processId; }
    uint32_t access() const override { return record().access; }
    uint32_t baseAddress() const override { return record().baseAddress; }
    uint32_t endAddress() const override { return record().baseAddress + record().regionSize - 1; }
    bool seekAddress(uint32_t address) override;
    uint32_t tag() const override { return record().tag; }
    uint32_t setTag(uint32_t value) override;

private:
    RegionRecord& record() const { return data_->records[index_]; }
    DataRef<RegionData> data_;
};

// A new region list of the process, or null when it would be empty.
RegionEntry* createRegionList(uint32_t processId);
