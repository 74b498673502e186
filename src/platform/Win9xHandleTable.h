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

// A word or doubleword of a kernel object the routine edits, read with a
// locked compare-exchange that stores back what it finds: the value never
// changes, but the access faults unless the memory can be written. Wine's
// 16-bit kernel, which answers some faulting reads with made-up data, does not
// emulate this instruction.
template <typename Word>
inline Word readWritable(uint8_t* at) {
    static_assert(sizeof(Word) == 2 || sizeof(Word) == 4, "a word or a doubleword");
    Word value = 0;
    const Word zero = 0;
    // The operand size follows the registers the compiler picks for `Word`.
    __asm__ volatile("lock cmpxchg %2, %1"
                     : "+a"(value), "+m"(*reinterpret_cast<Word*>(at))
                     : "r"(zero)
                     : "cc", "memory");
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
// the table cannot grow. The caller serialises calls and catches faults.
// Every word of the objects is read by an access that needs write access, and
// all are read before anything is written: memory that cannot be written
// faults before anything changes, even where a plain read of it would be
// answered with made-up data instead of a fault (as Wine's 16-bit kernel does
// under its 95-family settings on a machine that runs 32-bit code itself).
HANDLE addThreadHandle(uint8_t* processObject, uint8_t* threadObject, DWORD accessWord,
                       TableReallocation reallocate);

}  // namespace win9x
