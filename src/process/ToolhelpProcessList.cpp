#include <cstring>
#include <new>

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/ToolhelpLists.h"

ToolhelpProcessList::ToolhelpProcessList(ToolhelpProcessData* data)
    : IndexCursor(data->count), data_(data) {}

SnapshotCursor* ToolhelpProcessList::clone() const {
    return static_cast<ProcessEntry*>(new (std::nothrow) ToolhelpProcessList(data_.get()));
}

const char* ToolhelpProcessList::name() {
    const char* file = record().szExeFile;
    const char* slash = std::strrchr(file, '\\');
    return slash ? slash + 1 : file;
}

const char* ToolhelpProcessList::imagePath() {
    const PROCESSENTRY32& process = record();
    if (std::strchr(process.szExeFile, '\\')) return process.szExeFile;
    if (process.th32ProcessID == 0) return process.szExeFile;
    ToolhelpSnapshotHandle snapshot(
        kernel32::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
    if (!snapshot) return nullptr;
    scratch_.dwSize = sizeof(scratch_);
    if (!kernel32::Module32First(snapshot.get(), &scratch_)) return nullptr;
    while (process.th32ModuleID != 0 && scratch_.th32ModuleID != process.th32ModuleID) {
        scratch_.dwSize = sizeof(scratch_);
        if (!kernel32::Module32Next(snapshot.get(), &scratch_)) return nullptr;
    }
    return scratch_.szExePath;
}

ModuleEntry* ToolhelpProcessList::modules() {
    return wrapNonEmpty<ToolhelpModuleList>(
        buildToolhelpModules(record().th32ProcessID, record().th32ModuleID));
}

ThreadEntry* ToolhelpProcessList::threads() {
    return wrapNonEmpty<ToolhelpThreadList>(buildToolhelpThreads(record().th32ProcessID));
}

ToolhelpProcessList* buildToolhelpProcessList() {
    ToolhelpProcessData* data = buildToolhelpProcesses();
    if (!data) return nullptr;
    ToolhelpProcessList* list = new (std::nothrow) ToolhelpProcessList(data);
    if (!list) DataRef<ToolhelpProcessData> discard(data);
    return list;
}
