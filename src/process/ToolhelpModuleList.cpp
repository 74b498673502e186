#include <new>

#include "process/ToolhelpLists.h"

namespace {

uint32_t baseOf(const MODULEENTRY32& m) { return reinterpret_cast<uint32_t>(m.modBaseAddr); }
uint32_t sizeOf(const MODULEENTRY32& m) { return m.modBaseSize; }

}  // namespace

ToolhelpModuleList::ToolhelpModuleList(ToolhelpModuleData* data)
    : IndexCursor(data->count), data_(data) {}

SnapshotCursor* ToolhelpModuleList::clone() const {
    return static_cast<ModuleEntry*>(new (std::nothrow) ToolhelpModuleList(data_.get()));
}

uint32_t ToolhelpModuleList::baseAddress() const { return baseOf(record()); }

uint32_t ToolhelpModuleList::endAddress() const { return baseOf(record()) + sizeOf(record()) - 1; }

bool ToolhelpModuleList::seekAddress(uint32_t address) {
    int32_t found =
        bisectRecords<MODULEENTRY32, baseOf, sizeOf>(data_->records.data(), count_, address);
    if (found < 0) return false;
    index_ = static_cast<uint32_t>(found);
    return true;
}

bool ToolhelpModuleList::seekMainModule() {
    return data_->mainModuleBase != 0 && seekAddress(data_->mainModuleBase);
}

bool ToolhelpModuleList::isMainModule() const { return baseOf(record()) == data_->mainModuleBase; }
