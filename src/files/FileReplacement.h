#pragma once
#include <windows.h>

class MachineActions;

// A copy of `source` under a new unique name in `folder`; false (and no file
// left) when it cannot be made.
bool copyIntoFolder(MachineActions& actions, const char* source, const char* folder,
                    char (&fresh)[MAX_PATH]);

// The folder part of `path`, without its final backslash; false when the path
// has none or it does not fit.
bool folderOf(const char* path, char (&folder)[MAX_PATH]);
