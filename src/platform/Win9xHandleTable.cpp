#include "platform/Win9xHandleTable.h"

#include <cstring>

namespace win9x {
namespace {

void writeDword(uint8_t* at, DWORD value) { std::memcpy(at, &value, sizeof(value)); }

uint8_t* entryAt(uint8_t* table, DWORD index) {
    return table + kTableHeaderSize + kTableEntrySize * index;
}

}  // namespace

DWORD handleAccessWord(DWORD desiredAccess, BOOL inherit) {
    DWORD word = desiredAccess & 0x1F03FF;
    if (inherit) word |= 0x80000000;
    return word;
}

HANDLE addThreadHandle(uint8_t* processObject, uint8_t* threadObject, DWORD accessWord,
                       TableReallocation reallocate) {
    // Everything is read, each word by an access that needs write access, before
    // anything changes: an object that cannot be written (so whose plain read
    // might be made up) leaves every object as it was.
    uint16_t references = readWritable<uint16_t>(threadObject + kReferenceCountOffset);
    uint8_t* table = reinterpret_cast<uint8_t*>(
        static_cast<uintptr_t>(readWritable<DWORD>(processObject + kHandleTableOffset)));
    DWORD capacity = readWritable<DWORD>(table);
    DWORD index = 1;
    while (index < capacity && readWritable<DWORD>(entryAt(table, index) + 4) != 0) ++index;

    if (index >= capacity) {
        DWORD newCapacity = capacity + kTableGrowth;
        void* grown =
            reallocate(kReallocationFlags, table, newCapacity * kTableEntrySize + kTableHeaderSize,
                       kReallocationOption);
        if (!grown) return nullptr;
        table = static_cast<uint8_t*>(grown);
        writeDword(table, newCapacity);
        writeDword(processObject + kHandleTableOffset,
                   static_cast<DWORD>(reinterpret_cast<uintptr_t>(table)));
        // Entry 0 is never handed out: its handle would read as null.
        index = capacity == 0 ? 1 : capacity;
    }

    uint8_t* entry = entryAt(table, index);
    writeDword(entry, accessWord);
    writeDword(entry + 4, static_cast<DWORD>(reinterpret_cast<uintptr_t>(threadObject)));
    ++references;
    std::memcpy(threadObject + kReferenceCountOffset, &references, sizeof(references));
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(index) * 4);
}

}  // namespace win9x
