#pragma once
#include <cstdint>

// The file access the scanning engine is given: eight plain (cdecl) functions,
// in this order, handed to the engine's initialisation as one table. Handles
// are the platform's file handles as 32-bit values.
struct EngineFileCallbacks {
    // Mode bits 0-3: 0 read, 1 write, 2 read and write. Bits 4-7, what others
    // may do meanwhile: 0x00 and 0x40 read and write, 0x10 nothing, 0x20 read,
    // 0x30 write. Opens or creates the file; 1 and the handle, or 0.
    int (*open)(const char* path, uint32_t mode, uint32_t* handle);
    int (*close)(uint32_t handle);                                         // 1 closed, 0 not
    uint32_t (*seek)(uint32_t handle, int32_t distance, uint32_t method);  // the new position
    int32_t (*read)(uint32_t handle, void* buffer, uint32_t count);        // bytes read, or -1
    // Bytes written, or -1; a count of 0 cuts the file at the current position
    // (0, or -1 when it cannot be cut).
    int32_t (*write)(uint32_t handle, const void* buffer, uint32_t count);
    int (*remove)(const char* path);  // non-zero when deleted
    int (*reserved1)();               // 1
    int (*reserved2)();               // 1
};

// The table filled with the functions above.
EngineFileCallbacks engineFileCallbacks();
