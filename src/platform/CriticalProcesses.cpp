#include "platform/CriticalProcesses.h"

#include "platform/CriticalPaths.h"
#include "platform/CriticalSystemFiles.h"
#include "platform/LazyCalls.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"

namespace {

// The information class whose answer is non-zero for a process whose end
// stops the system (XP and later; earlier versions refuse the class).
constexpr ULONG kBreakOnTermination = 29;

bool markedCritical(uint32_t processId) {
    try {
        UniqueHandle process(kernel32::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
        if (!process) return false;
        ULONG critical = 0;
        return ntdll::NtQueryInformationProcess(process.get(), kBreakOnTermination, &critical,
                                                sizeof critical, nullptr) >= 0 &&
               critical != 0;
    } catch (_dynamic_dll_exception* missing) {
        delete missing;
        return false;
    }
}

}  // namespace

uint32_t systemProcessId() {
    if (platformInfo.isNT4) return 2;
    if (platformInfo.isWin2000) return 8;
    return 4;
}

bool isCriticalProcess(const ProcessIdentity& process) {
    bool nt = criticalListsOfNT();
    if (nt) {
        uint32_t id = process.processId;
        if (id == 0 || id == systemProcessId() || markedCritical(id)) return true;
    }
    if (!process.imagePath && !process.name) return true;
    CriticalNameList list = nt ? listOf(kNtCriticalProcesses) : listOf(k9xCriticalProcesses);
    return findListedPath(process.imagePath, process.name ? process.name : "", list) !=
           ListedPath::No;
}
