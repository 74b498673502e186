#pragma once
#include <windows.h>

#include <cstdint>

// 64 KiB of reserved address space with nothing committed: every access faults
// until a page is committed. Released on destruction.
class UnreadableMemory {
public:
    UnreadableMemory()
        : base_(static_cast<uint8_t*>(VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS))) {
    }
    ~UnreadableMemory() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    UnreadableMemory(const UnreadableMemory&) = delete;
    UnreadableMemory& operator=(const UnreadableMemory&) = delete;

    uint8_t* at() const { return base_; }

private:
    uint8_t* base_;
};
