#pragma once
#include <windows.h>

#include <string>

// Reads the whole file, opened with `sharing` for other programs (none by
// default); false (with the system's last error) when it cannot.
bool readWholeFile(const char* path, std::string& text, DWORD sharing = 0);
