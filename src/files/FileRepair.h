#pragma once
#include <cstdint>

class RunState;

// What a repair came to.
enum class RepairOutcome {
    NotApplicable,  // no record applies: the file is as it was
    Repaired,
    Failed,  // the file was handed to deletion
};

// Cuts the first occurrence of repair record `index` out of the file and puts the
// record's replacement bytes in its place. The repair counts only when the repaired
// file is in place at `path`; otherwise the repaired content is kept aside and the
// result is RepairOutcome::Failed.
RepairOutcome repairOccurrence(RunState& run, const char* path, uint8_t index);

// Applies the profile's repair records to the file; a failed repair hands the file
// to deletion. Logs and counts its outcome.
RepairOutcome repairBySignature(RunState& run, const char* path);

// True when one of the profile's repair records finds its region in the file,
// which is only read: what a detection-only run reports.
bool repairWouldApply(const char* path);

// False when no repair record can apply to a file of this path and size: none
// fits the path's ending, or every start pattern is longer than the file.
bool repairMayApply(const char* path, uint64_t size);
