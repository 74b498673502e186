#include "process/StackOffsets.h"

#include <windows.h>

#include <cstring>

#include "platform/LazyCalls.h"
#include "process/LazyHandle.h"

uint32_t createdThreadStartOffset = 0;
uint32_t mainThreadStartOffset = 0;

uint32_t ownTebAddress() {
    uint32_t block;
    asm volatile("movl %%fs:0x18, %0" : "=r"(block));
    return block;
}

uint32_t ownStackTop() {
    uint32_t base;
    asm volatile("movl %%fs:0x04, %0" : "=r"(base));
    return base - 1;
}

uint32_t findOnOwnStack(uint32_t value, const void* lowest) {
    uint32_t top = ownStackTop();
    const uint8_t* bottom = static_cast<const uint8_t*>(lowest);
    for (const uint8_t* slot = reinterpret_cast<const uint8_t*>(top - 3); slot >= bottom; --slot) {
        uint32_t held;
        std::memcpy(&held, slot, sizeof(held));
        if (held == value) return top - reinterpret_cast<uint32_t>(slot);
    }
    return 0;
}

namespace {

DWORD WINAPI measuringRoutine(void*) {
    createdThreadStartOffset =
        findOnOwnStack(reinterpret_cast<uint32_t>(&measuringRoutine), __builtin_frame_address(0));
    return 0;
}

uint32_t programEntryPoint() {
    const uint8_t* image = reinterpret_cast<const uint8_t*>(kernel32::GetModuleHandleA(nullptr));
    if (!image) return 0;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const IMAGE_NT_HEADERS32* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    return reinterpret_cast<uint32_t>(image) + headers->OptionalHeader.AddressOfEntryPoint;
}

}  // namespace

void measureStackOffsets() {
    if (createdThreadStartOffset != 0) return;
    DWORD id = 0;
    LazyHandle thread(CreateThread(nullptr, 0, measuringRoutine, nullptr, 0, &id));
    if (thread) WaitForSingleObject(thread.get(), INFINITE);
    uint32_t entry = programEntryPoint();
    mainThreadStartOffset =
        entry ? findOnOwnStack(entry, reinterpret_cast<const void*>(ownStackTop() + 1 - 256)) : 0;
}
