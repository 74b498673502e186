#include "process/ToolhelpSnapshots.h"

#include <new>

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"

namespace {

constexpr uint32_t kProcessChunk = 32;
constexpr uint32_t kThreadChunk = 128;
constexpr uint32_t kModuleChunk = 64;

// Copies the records of one snapshot: the first-record call into slot 0, then
// the next-record call until it fails. Records that `keep` refuses are
// overwritten by the next call. Answers the count; 0 and an empty array on failure.
template <typename Record, typename Keep>
uint32_t copyRecords(HANDLE snapshot, RecordArray<Record>& array, uint32_t chunk,
                     BOOL(WINAPI* firstRecord)(HANDLE, Record*),
                     BOOL(WINAPI* nextRecord)(HANDLE, Record*), Keep keep) {
    if (!array.grow(chunk)) return 0;
    array[0].dwSize = sizeof(Record);
    if (!firstRecord(snapshot, &array[0])) {
        array.reset();
        return 0;
    }
    uint32_t filled = keep(array[0]) ? 1 : 0;
    for (;;) {
        if (filled == array.capacity() && !array.grow(chunk)) return 0;
        array[filled].dwSize = sizeof(Record);
        if (!nextRecord(snapshot, &array[filled])) break;
        if (keep(array[filled])) ++filled;
    }
    return filled;
}

uint32_t moduleBase(const MODULEENTRY32& m) { return reinterpret_cast<uint32_t>(m.modBaseAddr); }

}  // namespace

ToolhelpProcessData* buildToolhelpProcesses() {
    ToolhelpProcessData* data = new (std::nothrow) ToolhelpProcessData;
    if (!data) return nullptr;
    ToolhelpSnapshotHandle snapshot(kernel32::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return data;
    data->count =
        copyRecords(snapshot.get(), data->records, kProcessChunk, kernel32::Process32First,
                    kernel32::Process32Next, [](const PROCESSENTRY32&) { return true; });
    return data;
}

ToolhelpThreadData* buildToolhelpThreads(uint32_t processId) {
    ToolhelpThreadData* data = new (std::nothrow) ToolhelpThreadData;
    if (!data) return nullptr;
    data->processId = processId;
    if (processId == 0) return data;
    ToolhelpSnapshotHandle snapshot(
        kernel32::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, processId));
    if (!snapshot) return data;
    data->count = copyRecords(snapshot.get(), data->records, kThreadChunk, kernel32::Thread32First,
                              kernel32::Thread32Next, [processId](const THREADENTRY32& t) {
                                  return t.th32OwnerProcessID == processId;
                              });
    return data;
}

ToolhelpModuleData* buildToolhelpModules(uint32_t processId, uint32_t mainModuleId) {
    ToolhelpModuleData* data = new (std::nothrow) ToolhelpModuleData;
    if (!data) return nullptr;
    data->processId = processId;
    if (processId == 0) return data;
    ToolhelpSnapshotHandle snapshot(
        kernel32::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot) return data;
    uint32_t count =
        copyRecords(snapshot.get(), data->records, kModuleChunk, kernel32::Module32First,
                    kernel32::Module32Next, [](const MODULEENTRY32&) { return true; });
    if (count == 0) return data;
    uint32_t firstDelivered = moduleBase(data->records[0]);
    if (!data->records.sortBy<moduleBase>(count)) return data;
    data->count = count;
    if (mainModuleId == 0) {
        data->mainModuleBase = firstDelivered;
    } else {
        for (uint32_t i = 0; i < count; ++i)
            if (data->records[i].th32ModuleID == mainModuleId)
                data->mainModuleBase = moduleBase(data->records[i]);
    }
    return data;
}
