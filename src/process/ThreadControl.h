#pragma once
#include <cstdint>

// Suspend or resume one thread by id; the previous suspend count goes to
// *previousCount when given.
bool suspendThreadById(uint32_t threadId, uint32_t* previousCount);
bool resumeThreadById(uint32_t threadId, uint32_t* previousCount);
