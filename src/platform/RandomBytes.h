#pragma once
#include <cstddef>
#include <cstdint>

// Fills `out` with unpredictable bytes: from the system's generator (advapi32's
// SystemFunction036, found at run time: Windows XP and later have it) where
// there is one, otherwise from counterBytes.
void randomBytes(uint8_t* out, size_t length);

// The fallback for the 95 family, NT 4.0 and 2000: many samples of what the
// machine counts and names (performance counter, tick count, system time,
// process and thread ids, memory status, the cursor), each taken after giving
// up the processor, mixed through SHA-256. Unknowable to another machine, but
// far weaker than a system generator against a local user watching the run.
void counterBytes(uint8_t* out, size_t length);
