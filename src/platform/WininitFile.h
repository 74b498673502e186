#pragma once
#include <windows.h>

#include <string>

// WININIT.INI in the Windows folder, where the 95 family keeps the renames it
// carries out at its next start.
struct WininitFile {
    char folder[MAX_PATH + 1] = {};  // the Windows folder, where a new copy is made
    char path[MAX_PATH + 1] = {};
};

enum class WininitRead {
    Read,     // `text` is the file's content
    Missing,  // there is no such file; `text` is empty
    Failed,   // the Windows folder or the file could not be read
};

// Locates WININIT.INI and reads it as it stands on disk: a copy the profile
// calls may hold in memory is flushed to the file first.
WininitRead readWininit(WininitFile& file, std::string& text);
