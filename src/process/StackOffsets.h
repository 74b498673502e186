#pragma once
#include <cstdint>

// Distances, counted down from the last byte of a stack, at which a new thread
// keeps its start routine and the initial thread keeps the program's entry
// point. Measured on this machine; 0 while unknown.
extern uint32_t createdThreadStartOffset;
extern uint32_t mainThreadStartOffset;

// Measures both distances while the first one is still unknown.
void measureStackOffsets();

// Distance of the first 32-bit slot, scanning this thread's own stack down
// from just below its base to `lowest`, that holds `value`; 0 when none does.
uint32_t findOnOwnStack(uint32_t value, const void* lowest);

// This thread's environment block.
uint32_t ownTebAddress();
// The last byte of this thread's stack.
uint32_t ownStackTop();
