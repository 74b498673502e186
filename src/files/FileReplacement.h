#pragma once
#include <string>

// Reads the whole file; false (with the system's last error) when it cannot.
bool readWholeFile(const char* path, std::string& text);

// Gives the file at `path`, which lies in `folder`, the content `content` so
// that at every moment a complete file, the old one or the new one, exists: the
// content goes to a file of its own unique name in the same folder and is read
// back; the old file steps aside under another unique name until the new one
// has taken its place, and is deleted after. On failure the old file stays (or
// is put back) and no new file is left. Needs no call the 95 family lacks.
bool replaceFileContent(const char* folder, const char* path, const std::string& content);
