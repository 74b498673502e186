#include <new>

#include "process/NativeLists.h"

namespace {

uint32_t baseOf(const LoaderEntry& e) { return e.moduleBase; }
uint32_t sizeOf(const LoaderEntry& e) { return e.imageSize; }

}  // namespace

NativeModuleList::NativeModuleList(NativeModuleData* data)
    : IndexCursor(data->count), data_(data) {}

SnapshotCursor* NativeModuleList::clone() const {
    return static_cast<ModuleEntry*>(new (std::nothrow) NativeModuleList(data_.get()));
}

const char* NativeModuleList::readText(const CountedText& text, TextBuffer& out) {
    NtHandle process = openTargetProcess(data_->processId);
    if (!process || !readTargetText(process.get(), text, out)) return nullptr;
    return out.text();
}

const char* NativeModuleList::name() {
    if (entry().fileName.buffer == 0) return "";
    const char* text = readText(entry().fileName, name_);
    return text ? text : "";
}

const char* NativeModuleList::path() {
    if (entry().fullPath.buffer == 0) return nullptr;
    return readText(entry().fullPath, path_);
}

bool NativeModuleList::seekAddress(uint32_t address) {
    int32_t found =
        bisectRecords<LoaderEntry, baseOf, sizeOf>(data_->entries.data(), count_, address);
    if (found < 0) return false;
    index_ = static_cast<uint32_t>(found);
    return true;
}

bool NativeModuleList::seekMainModule() {
    return data_->mainModuleBase != 0 && seekAddress(data_->mainModuleBase);
}
