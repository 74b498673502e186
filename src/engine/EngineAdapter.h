#pragma once
#include <cstdint>
#include <memory>

// Room of the engine's threat name for one file.
constexpr uint32_t kThreatNameRoom = 260;

// The external scanning engine as the walk uses it, for the length of one walk.
class EngineAdapter {
public:
    virtual ~EngineAdapter() = default;
    // True when the engine finds the file infected; `threatName` (kThreatNameRoom
    // bytes) then holds the threat's name.
    virtual bool checkFile(const char* path, char* threatName) = 0;
    // True when the file is clean after the engine's repair.
    virtual bool repairFile(const char* path) = 0;
};

// The adapter with its engine unpacked, loaded and initialised, or null when no
// engine can be set up. This build carries no engine, so it is always null and
// the walk treats every file as clean in the engine stage.
std::unique_ptr<EngineAdapter> createEngineAdapter();
