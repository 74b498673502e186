#pragma once
#include <windows.h>

class RunState;

class RunHost;

// What the request decides about the walk, and whom it keeps informed.
struct WalkSettings {
    bool excludeGiven;
    const char* excludePath;  // folders whose path begins with it are skipped; empty: none
    bool scanMappedDrives;    // mapped network drives are walked too
    RunHost* host;            // shown progress and kept responsive; may be null
};

// Walks every fixed drive (or the profile's scanOnlyPath) with the resident
// scanner paused, repairing or deleting every infected file.
void scanDrives(RunState& run, const WalkSettings& settings);

// Walks one folder (no trailing backslash; a drive as "C:") and its subfolders.
void scanFolder(RunState& run, const WalkSettings& settings, const char* folderPath);

// The listing calls of the walk. Tests bind them to listings of their own, for
// folders that Wine's ANSI calls cannot list.
namespace walkListing {
extern decltype(&::FindFirstFileA) FindFirstFileA;
extern decltype(&::FindNextFileA) FindNextFileA;
extern decltype(&::FindClose) FindClose;
}  // namespace walkListing
