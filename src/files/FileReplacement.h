#pragma once
#include <windows.h>

#include <string>

class MachineActions;

// Reads the whole file, opened with `sharing` for other programs (none by
// default); false (with the system's last error) when it cannot.
bool readWholeFile(const char* path, std::string& text, DWORD sharing = 0);

// Gives the file at `path`, which lies in `folder`, the content `content` so
// that at every moment a complete file, the old one or the new one, exists: the
// content goes to a file of its own unique name in the same folder and is read
// back; the old file steps aside under another unique name until the new one
// has taken its place, and is deleted after. On failure the old file stays (or
// is put back) and no new file is left. Needs no call the 95 family lacks.
bool replaceFileContent(MachineActions& actions, const char* folder, const char* path,
                        const std::string& content);

// Puts the complete file `fresh`, which lies in `folder` like `path`, in place
// of `path` so that at every moment one complete file exists there or aside:
// the old file steps aside under a unique name in the folder, then `fresh`
// takes its place. On success `aside` names the old file (empty when there
// was none), which the caller removes; on failure nothing has moved.
bool putInPlace(MachineActions& actions, const char* folder, const char* path, const char* fresh,
                char (&aside)[MAX_PATH]);

// A copy of `source` under a new unique name in `folder`; false (and no file
// left) when it cannot be made.
bool copyIntoFolder(MachineActions& actions, const char* source, const char* folder,
                    char (&fresh)[MAX_PATH]);

// The folder part of `path`, without its final backslash; false when the path
// has none or it does not fit.
bool folderOf(const char* path, char (&folder)[MAX_PATH]);
