#pragma once
#include <string>

#include "platform/CriticalNames.h"

// Where a path stands against a list of critical names.
enum class ListedPath {
    No,        // not a listed name in its folder
    Yes,       // a listed name in the folder the list gives
    NameOnly,  // a listed name whose full path cannot be read or expanded
};

// Compares the path, in its long form with its letter case folded, with the
// list's names in the system and Windows folders as the running Windows
// reports them (also in their long form). The kernel's own forms of a path
// ("\??\C:\...", "\SystemRoot\...") are taken as the paths they stand for.
// A null path is NameOnly when `name` (the bare file name) is listed.
ListedPath findListedPath(const char* path, const char* name, CriticalNameList list);

// The path with every folder and file name in its long form; false when one
// of them cannot be found. Uses GetLongPathNameA where the system has it
// (95 and NT 4.0 do not), else the folder listings.
bool expandLongPath(const char* path, std::string& longPath);
bool expandLongPathByListing(const char* path, std::string& longPath);
