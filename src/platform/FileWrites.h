#pragma once
#include <windows.h>

// Writes all `length` bytes at the file pointer; false on a failure or a short
// write.
inline bool writeAll(HANDLE file, const void* bytes, DWORD length) {
    DWORD written = 0;
    return WriteFile(file, bytes, length, &written, nullptr) && written == length;
}
