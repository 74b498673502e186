#pragma once
#include <windows.h>

#include <cstddef>

class RunState;

// Room of an expanded path: 260 characters and the terminating zero.
constexpr size_t kExpandedPathRoom = 261;

// Replaces a leading "%system%\", "%windir%\" or "%windows%\" (any letter case)
// by the folder it names. `expanded` holds at least kExpandedPathRoom characters;
// it is left empty when the path, expanded, would exceed 260 characters.
void expandFolderPrefix(const char* path, char* expanded);

// Where the references lead; the tool itself always asks the system.
struct FolderSources {
    UINT(WINAPI* systemFolder)(LPSTR, UINT);
    UINT(WINAPI* windowsFolder)(LPSTR, UINT);
};
void expandFolderPrefix(const char* path, char* expanded, const FolderSources& sources);

// Deletes each of the profile's dropped files that exists, logging and counting it.
void removeDroppedFiles(RunState& run);
