#include "process/ProcessEntryBase.h"

#include "platform/LazyCalls.h"
#include "process/CriticalProcess.h"
#include "process/LazyHandle.h"
#include "process/RegionList.h"
#include "run/MachineActions.h"

RegionEntry* ProcessEntryBase::memoryRegions() { return createRegionList(processId()); }

// SYNCHRONIZE with the terminate right: the wait needs it.
bool ProcessEntryBase::terminate() {
    LazyHandle process(kernel32::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId()));
    // Outside any run: the library's own offer.
    MachineActions actions;
    if (!process || !actions.terminateProcess(process.get(), identityOf(this))) return false;
    kernel32::WaitForSingleObject(process.get(), INFINITE);
    return true;
}
