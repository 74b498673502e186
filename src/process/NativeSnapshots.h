#pragma once
#include <cstdint>

#include "process/SnapshotData.h"
#include "process/TargetMemory.h"

// The system's process information block, one chained record per process.
class NativeProcessData : public SnapshotData {
public:
    RecordArray<uint8_t> buffer;
};

// A process's thread records, inside the process data it keeps alive.
class NativeThreadData : public SnapshotData {
public:
    explicit NativeThreadData(NativeProcessData* process) : processData(process) {}
    const uint8_t* records = nullptr;  // 64 bytes each
    DataRef<NativeProcessData> processData;
    uint32_t processId = 0;
};

// Copies of a process's loader entries, sorted by module base.
class NativeModuleData : public SnapshotData {
public:
    RecordArray<LoaderEntry> entries;
    uint32_t processId = 0;
    uint32_t mainModuleBase = 0;
};

// Field offsets of the system records.
namespace native {
constexpr uint32_t kNextOffset = 0;
constexpr uint32_t kThreadCount = 4;
constexpr uint32_t kImageNameLength = 56;
constexpr uint32_t kImageNameBuffer = 60;
constexpr uint32_t kBasePriority = 64;
constexpr uint32_t kProcessId = 68;
constexpr uint32_t kParentProcessId = 72;
constexpr uint32_t kPreviousRecord = 80;  // written by the library
constexpr uint32_t kThreadRecordSize = 64;
constexpr uint32_t kThreadStartAddress = 28;
constexpr uint32_t kThreadProcessId = 32;
constexpr uint32_t kThreadId = 36;
constexpr uint32_t kThreadPriority = 40;
constexpr uint32_t kThreadBasePriority = 44;

inline uint32_t field(const uint8_t* record, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}
// Where a process record's thread records begin on this platform.
uint32_t threadRecordsOffset();
}  // namespace native

// Each answers new data (null only when memory runs out), empty on failure.
NativeProcessData* buildNativeProcesses();
NativeThreadData* buildNativeThreads(NativeProcessData* process, const uint8_t* record);
NativeModuleData* buildNativeModules(uint32_t processId);
