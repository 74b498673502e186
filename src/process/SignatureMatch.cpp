#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"
#include "process/ViralSweep.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"

namespace {

constexpr DWORD kProcessAllAccess = 0x1F0FFF;
constexpr uint32_t kLastAbsoluteAddress = 0xFF000000;

uint8_t signatureWindow[kProcessWindowRoom];

// Where an entry's window starts; false when it cannot be placed.
bool windowAddress(ProcessEntry* process, uint32_t address, uint32_t routineStart,
                   uint32_t* where) {
    if (routineStart != 0) {
        *where = address + routineStart;
        return true;
    }
    if (address >= 1 && address <= kLastAbsoluteAddress) {
        *where = address;
        return true;
    }
    OwnedList<ModuleEntry> modules(process->modules());
    if (!modules || !modules->seekMainModule()) return false;
    *where = modules->baseAddress() + (0u - address);
    return true;
}

bool entryMatches(HANDLE handle, ProcessEntry* process, const ProcessSignatureEntry& entry,
                  uint32_t routineStart) {
    // A pattern longer than its room or a window longer than the buffer cannot be tested.
    if (entry.patternLength > kPatternRoom || entry.windowLength > kProcessWindowRoom) return false;
    uint32_t where = 0;
    if (!windowAddress(process, entry.address, routineStart, &where)) return false;
    SIZE_T read = 0;
    if (!kernel32::ReadProcessMemory(handle, reinterpret_cast<const void*>(where), signatureWindow,
                                     entry.windowLength, &read) ||
        read != entry.windowLength)
        return false;
    if (entry.patternLength == entry.windowLength)
        return comparePattern(signatureWindow, entry.pattern, entry.patternLength);
    if (entry.patternLength > entry.windowLength) return false;
    return findPattern(signatureWindow, entry.pattern, entry.windowLength, entry.patternLength) !=
           nullptr;
}

// A group passes when it has at least one usable entry and every one passes.
bool groupMatches(HANDLE handle, ProcessEntry* process, const ProcessSignatureGroup& group,
                  uint8_t entriesPerGroup, uint32_t routineStart) {
    if (routineStart != 0 && group.processOnly) return false;
    uint32_t tested = 0;
    for (uint32_t i = 0; i < entriesPerGroup; ++i) {
        const ProcessSignatureEntry& entry = group.entries[i];
        if (entry.patternLength == 0 || entry.windowLength == 0) break;
        if (!entryMatches(handle, process, entry, routineStart)) return false;
        ++tested;
    }
    return tested != 0;
}

}  // namespace

bool matchesSignature(ProcessEntry* process, uint32_t routineStart) {
    UniqueHandle handle(OpenProcess(kProcessAllAccess, FALSE, process->processId()));
    if (!handle) return false;
    const ProcessSignature& signature = profile().processSignature;
    for (uint32_t g = 0; g < signature.groupCount; ++g)
        if (groupMatches(handle.get(), process, signature.groups[g], signature.entriesPerGroup,
                         routineStart))
            return true;
    return false;
}
