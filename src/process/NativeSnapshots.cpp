#include "process/NativeSnapshots.h"

#include <new>

#include "platform/LazyCalls.h"
#include "process/SnapshotPlatform.h"

namespace {

constexpr uint32_t kBufferStep = 32768;
constexpr uint32_t kModuleChunk = 64;
constexpr ULONG kSystemProcessInformation = 5;

uint32_t moduleBase(const LoaderEntry& entry) { return entry.moduleBase; }

}  // namespace

uint32_t native::threadRecordsOffset() {
    return snapshotPlatform().dwMajorVersion <= 4 ? 136 : 184;
}

NativeProcessData* buildNativeProcesses() {
    NativeProcessData* data = new (std::nothrow) NativeProcessData;
    if (!data) return nullptr;
    uint32_t size = kBufferStep;
    if (!data->buffer.grow(size)) return data;
    ULONG returned = 0;
    NTSTATUS_T status = ntdll::NtQuerySystemInformation(kSystemProcessInformation,
                                                        data->buffer.data(), size, &returned);
    while (status == kStatusInfoLengthMismatch) {
        size = returned >= size ? returned : size + kBufferStep;
        data->buffer.reset();
        if (!data->buffer.grow(size)) return data;
        status = ntdll::NtQuerySystemInformation(kSystemProcessInformation, data->buffer.data(),
                                                 size, &returned);
    }
    if (status != 0) {
        data->buffer.reset();
        return data;
    }
    uint8_t* record = data->buffer.data();
    uint32_t previous = 0;
    uint32_t count = 1;
    for (;;) {
        std::memcpy(record + native::kPreviousRecord, &previous, sizeof(previous));
        uint32_t next = native::field(record, native::kNextOffset);
        if (next == 0) break;
        previous = reinterpret_cast<uint32_t>(record);
        record += next;
        ++count;
    }
    data->count = count;
    return data;
}

NativeThreadData* buildNativeThreads(NativeProcessData* process, const uint8_t* record) {
    NativeThreadData* data = new (std::nothrow) NativeThreadData(process);
    if (!data) return nullptr;
    data->processId = native::field(record, native::kProcessId);
    data->count = native::field(record, native::kThreadCount);
    if (data->count != 0) data->records = record + native::threadRecordsOffset();
    return data;
}

NativeModuleData* buildNativeModules(uint32_t processId) {
    NativeModuleData* data = new (std::nothrow) NativeModuleData;
    if (!data) return nullptr;
    data->processId = processId;
    if (processId == 0) return data;
    NtHandle process = openTargetProcess(processId);
    TargetLoader loader = {};
    if (!process || !findTargetLoader(process.get(), &loader)) return data;
    data->mainModuleBase = loader.imageBase;

    RecordArray<LoaderEntry>& entries = data->entries;
    if (!entries.grow(kModuleChunk)) return data;
    uint32_t filled = 0;
    LoaderWalk walk(process.get(), loader);
    while (walk.next(&entries[filled])) {
        uint32_t link = entries[filled].memoryOrderForward;
        // In an intact list the entry read last is the list head itself.
        if (link == 0 || link == loader.firstLink) break;
        if (++filled == entries.capacity() && !entries.grow(kModuleChunk)) return data;
    }
    // A list that does not end is not a module list.
    if (walk.endless()) return data;
    if (filled == 0 || !entries.sortBy<moduleBase>(filled)) return data;
    data->count = filled;
    return data;
}
