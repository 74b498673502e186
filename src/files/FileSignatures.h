#pragma once
#include <cstddef>
#include <cstdint>

class RunState;

// The most bytes one read of a signature window brings in. A longer window is
// read in parts that overlap by the pattern's length less one byte.
constexpr uint32_t kSignatureReadRoom = 4096;

// The longest path the signature stage examines; a longer one is reported as
// not scanned.
constexpr size_t kMaxScannablePath = 259;

// True when one of the profile's file signature groups matches the file. A file
// that cannot be opened for reading (with others allowed only to read) never matches.
bool matchFileSignatures(RunState& run, const char* path);

// False when a file of this size is too small for every group, so that no
// signature can match it whatever its content.
bool signaturesMayMatch(uint64_t size);
