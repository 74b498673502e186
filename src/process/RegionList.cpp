#include "process/RegionList.h"

#include <new>

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"

namespace {

constexpr uint32_t kRegionChunk = 64;

uint32_t baseOf(const RegionRecord& r) { return r.baseAddress; }
uint32_t sizeOf(const RegionRecord& r) { return r.regionSize; }

bool storable(const MEMORY_BASIC_INFORMATION& region) {
    if (region.State == MEM_RESERVE || region.State == MEM_FREE) return false;
    return (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
}

}  // namespace

uint32_t regionAccessFlags(uint32_t protection, uint32_t type) {
    uint32_t flags = 0;
    switch (protection & 0xFE) {
        case PAGE_READONLY:
            flags = kRegionRead;
            break;
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
            flags = kRegionRead | kRegionWrite;
            break;
        case PAGE_EXECUTE:
            flags = kRegionExecute;
            break;
        case PAGE_EXECUTE_READ:
            flags = kRegionRead | kRegionExecute;
            break;
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            flags = kRegionRead | kRegionWrite | kRegionExecute;
            break;
        default:
            break;
    }
    if (type == MEM_IMAGE) flags |= kRegionImage;
    return flags;
}

RegionData* buildRegionSnapshot(uint32_t processId) {
    RegionData* data = new (std::nothrow) RegionData;
    if (!data) return nullptr;
    data->processId = processId;
    if (processId == 0) return data;
    LazyHandle process(kernel32::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process || !data->records.grow(kRegionChunk)) return data;
    uint32_t address = 0;
    uint32_t stored = 0;
    MEMORY_BASIC_INFORMATION region;
    while (kernel32::VirtualQueryEx(process.get(), reinterpret_cast<const void*>(address), &region,
                                    sizeof(region)) != 0) {
        if (storable(region)) {
            if (stored == data->records.capacity() && !data->records.grow(kRegionChunk)) {
                stored = 0;
                break;
            }
            RegionRecord& record = data->records[stored++];
            record.baseAddress = reinterpret_cast<uint32_t>(region.BaseAddress);
            record.allocationBase = reinterpret_cast<uint32_t>(region.AllocationBase);
            record.allocationProtect = region.AllocationProtect;
            record.regionSize = region.RegionSize;
            record.tag = 0;
            record.access = regionAccessFlags(region.Protect, region.Type);
            record.type = region.Type;
        }
        uint32_t following = address + region.RegionSize;
        if (following <= address) break;
        address = following;
    }
    data->count = stored;
    return data;
}

RegionList::RegionList(RegionData* data) : IndexCursor(data->count), data_(data) {}

SnapshotCursor* RegionList::clone() const {
    return static_cast<RegionEntry*>(new (std::nothrow) RegionList(data_.get()));
}

bool RegionList::seekAddress(uint32_t address) {
    int32_t found =
        bisectRecords<RegionRecord, baseOf, sizeOf>(data_->records.data(), count_, address);
    if (found < 0) return false;
    index_ = static_cast<uint32_t>(found);
    return true;
}

uint32_t RegionList::setTag(uint32_t value) {
    uint32_t previous = record().tag;
    record().tag = value;
    return previous;
}

RegionEntry* createRegionList(uint32_t processId) {
    return wrapNonEmpty<RegionList>(buildRegionSnapshot(processId));
}
