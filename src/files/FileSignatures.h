#pragma once

// True when one of the profile's file signature groups matches the file. A file
// that cannot be opened for reading (with others allowed only to read) never matches.
bool matchFileSignatures(const char* path);
