#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>

// The Windows 95/98 kernel keeps each process's handles in a table that its
// process object points at; opening a thread there means adding an entry by
// hand. This is only the table work, so that it runs on any memory laid out
// like the kernel's objects.
namespace win9x {

// Process object: the handle table's address at this offset.
constexpr size_t kHandleTableOffset = 0x44;
// Thread object: its 16-bit reference count at this offset.
constexpr size_t kReferenceCountOffset = 2;
// Table: a doubleword capacity, then entries of an access word and an object address.
constexpr DWORD kTableHeaderSize = 4;
constexpr DWORD kTableEntrySize = 8;
constexpr DWORD kTableGrowth = 16;
constexpr DWORD kReallocationFlags = 0x1000C;
constexpr DWORD kReallocationOption = 1;

// A doubleword of kernel memory, read whatever its alignment.
inline DWORD readDword(const uint8_t* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The kernel's table-reallocation routine: answers the new table, or null.
using TableReallocation = void*(WINAPI*)(DWORD flags, void* table, DWORD newSize, DWORD option);

// The access word of a new entry: the desired access limited to the bits the
// kernel keeps, with the inherit bit on top.
DWORD handleAccessWord(DWORD desiredAccess, BOOL inherit);

// Puts the thread object into the first free entry (from index 1) of the
// process's table, growing the table by 16 entries when it is full, and raises
// the thread's reference count. Answers the handle (index x 4), or null when
// the table cannot grow. The caller serialises calls. The thread object is read
// before anything is written, so a thread object that faults changes nothing.
HANDLE addThreadHandle(uint8_t* processObject, uint8_t* threadObject, DWORD accessWord,
                       TableReallocation reallocate);

}  // namespace win9x
