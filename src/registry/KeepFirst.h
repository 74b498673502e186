#pragma once
#include <windows.h>

#include <string>

class RunState;

// The key's path from its root's full name ("HKEY_LOCAL_MACHINE\..."), as a
// quarantine item names it; the path as given when its root is not known.
std::string fullKeyPath(HKEY root, const char* subKey, const char* givenPath);

// Before the run changes or deletes the value `name` of the open key (or, with
// a null `name`, deletes the key at `subKey` under `root`): the original goes
// into the run's quarantine. False, with the line logged, when the run keeps
// originals and this one could not be kept: it must be left as it is.
bool keepValueFirst(RunState& run, HKEY key, const std::string& keyPath, const char* name);
bool keepKeyFirst(RunState& run, HKEY root, const char* subKey, const std::string& keyPath);
