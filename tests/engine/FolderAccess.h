#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Who may do what, as a discretionary access list says.
struct FolderAccess {
    bool read = false;  // false: `error` says why
    std::string error;
    bool protectedFromAbove = false;  // inherits nothing from its parent
    // "Administrators" and "run's account" when an entry grants them full
    // control, inherited by files and folders inside; sorted.
    std::vector<std::string> fullControlInherited;
    // Entries for anyone but those two and the system itself (which holds
    // every right whatever the list says; Wine always names it).
    size_t others = 0;
    std::string text;  // the descriptor in the platform's string form, for messages
};

// The access list of a security descriptor in memory.
FolderAccess describeAccess(PSECURITY_DESCRIPTOR descriptor);
// The access list of a file or folder, as the file system reports it.
FolderAccess folderAccess(const std::string& path);
