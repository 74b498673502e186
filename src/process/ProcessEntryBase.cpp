#include "process/ProcessEntryBase.h"

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"
#include "process/RegionList.h"

RegionEntry* ProcessEntryBase::memoryRegions() { return createRegionList(processId()); }

// SYNCHRONIZE with the terminate right: the wait needs it.
bool ProcessEntryBase::terminate() {
    LazyHandle process(kernel32::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId()));
    if (!process || !kernel32::TerminateProcess(process.get(), 0)) return false;
    kernel32::WaitForSingleObject(process.get(), INFINITE);
    return true;
}
