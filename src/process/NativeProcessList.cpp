#include <new>

#include "platform/LazyCalls.h"
#include "process/NativeLists.h"

NativeProcessList::NativeProcessList(NativeProcessData* data)
    : IndexCursor(data->count), data_(data), record_(data->buffer.data()) {}

SnapshotCursor* NativeProcessList::clone() const {
    return static_cast<ProcessEntry*>(new (std::nothrow) NativeProcessList(data_.get()));
}

bool NativeProcessList::next() {
    if (index_ + 1 >= count_) return false;
    record_ += native::field(record_, native::kNextOffset);
    ++index_;
    return true;
}

bool NativeProcessList::previous() {
    if (index_ == 0) return false;
    record_ = reinterpret_cast<uint8_t*>(native::field(record_, native::kPreviousRecord));
    --index_;
    return true;
}

bool NativeProcessList::first() {
    index_ = 0;
    record_ = data_->buffer.data();
    return true;
}

bool NativeProcessList::last() {
    if (count_ == 0) return false;
    index_ = count_ - 1;
    while (native::field(record_, native::kNextOffset) != 0)
        record_ += native::field(record_, native::kNextOffset);
    return true;
}

const char* NativeProcessList::name() {
    if (nameIndex_ == static_cast<int32_t>(index_) && name_.text()) return name_.text();
    nameIndex_ = -1;
    const wchar_t* image =
        reinterpret_cast<const wchar_t*>(native::field(record_, native::kImageNameBuffer));
    if (!image) {
        if (!name_.reserve(0)) return "";
        std::strcpy(name_.text(), "[System Process]");
    } else {
        uint16_t bytes;
        std::memcpy(&bytes, record_ + native::kImageNameLength, sizeof(bytes));
        uint32_t units = bytes / 2u;
        wchar_t* bounded = static_cast<wchar_t*>(std::calloc(units + 1, sizeof(wchar_t)));
        if (!bounded) return "";
        std::memcpy(bounded, image, units * sizeof(wchar_t));
        size_t needed = std::wcstombs(nullptr, bounded, 0);
        std::free(bounded);
        if (needed == static_cast<size_t>(-1)) needed = units * 2u;
        if (!name_.reserve(static_cast<uint32_t>(needed) + 1)) return "";
        convertWideText(image, units, name_);
    }
    nameIndex_ = static_cast<int32_t>(index_);
    return name_.text();
}

const char* NativeProcessList::imagePath() {
    if (pathIndex_ == static_cast<int32_t>(index_) && path_.text()) return path_.text();
    pathIndex_ = -1;
    if (processId() == 0) return nullptr;
    NtHandle process = openTargetProcess(processId());
    TargetLoader loader = {};
    if (!process || !findTargetLoader(process.get(), &loader)) return nullptr;
    LoaderWalk walk(process.get(), loader);
    LoaderEntry entry;
    do {
        if (!walk.next(&entry)) return nullptr;
    } while (entry.moduleBase != loader.imageBase);
    if (entry.fullPath.buffer == 0 || !readTargetText(process.get(), entry.fullPath, path_))
        return nullptr;
    pathIndex_ = static_cast<int32_t>(index_);
    return path_.text();
}

ModuleEntry* NativeProcessList::modules() {
    return wrapNonEmpty<NativeModuleList>(buildNativeModules(processId()));
}

ThreadEntry* NativeProcessList::threads() {
    return wrapNonEmpty<NativeThreadList>(buildNativeThreads(data_.get(), record_));
}

NativeProcessList* buildNativeProcessList() {
    NativeProcessData* data = buildNativeProcesses();
    if (!data) return nullptr;
    NativeProcessList* list = new (std::nothrow) NativeProcessList(data);
    if (!list) DataRef<NativeProcessData> discard(data);
    return list;
}
