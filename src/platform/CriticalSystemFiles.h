#pragma once

// True for a file Windows needs to start and log on (the running family's
// list in CriticalNames.h, in its own folder), and for such a name whose
// full path cannot be made out. Such a file is never deleted.
bool isCriticalSystemFile(const char* path);

// True when the NT family's lists apply: as identified, or as the version
// query says before identification.
bool criticalListsOfNT();
