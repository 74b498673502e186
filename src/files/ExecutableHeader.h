#pragma once
#include <cstdint>

// The bytes of an examined file, read where the header check asks for them.
class ExaminedFile {
public:
    virtual ~ExaminedFile() = default;
    // The file's size (its low 32 bits); 0 when it cannot be taken.
    virtual uint32_t size() = 0;
    // Reads up to `length` bytes at `offset` into `into`; answers how many were
    // read (fewer at the end of the file, 0 on failure).
    virtual uint32_t read(uint32_t offset, uint8_t* into, uint32_t length) = 0;
};

// True when the file holds an executable ("MZ" or "ZM") of at least 4096 bytes
// whose new header, at the offset its DOS header names, carries a link time
// stamp below `threshold` (unsigned). The PE signature itself is not tested.
// Free of Windows types: the file access stays with the caller.
bool linkedBefore(ExaminedFile& file, uint32_t threshold);
