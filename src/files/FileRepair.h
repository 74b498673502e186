#pragma once
#include <cstdint>

// Results of a repair.
constexpr int kRepairNotApplicable = 0;
constexpr int kRepaired = 1;
constexpr int kRepairFailed = 2;

// Cuts the first occurrence of repair record `index` out of the file and puts the
// record's replacement bytes in its place. The repair counts only when the repaired
// file is in place at `path`; otherwise the repaired content is kept aside and the
// result is kRepairFailed.
int repairOccurrence(const char* path, uint8_t index);

// Applies the profile's repair records to the file; a failed repair hands the file
// to deletion. Logs and counts its outcome.
int repairBySignature(const char* path);

// False when no repair record can apply to a file of this path and size: none
// fits the path's ending, or every start pattern is longer than the file.
bool repairMayApply(const char* path, uint64_t size);
