#pragma once
#include <windows.h>

// Fallback providers: each answers the address of a substitute routine with the
// entry's own signature, or null. They run only when the library is loaded but
// lacks the export.
FARPROC getTokenInformationFallback();
FARPROC openProcessTokenFallback();
FARPROC openThreadTokenFallback();
FARPROC openSCManagerFallback();
FARPROC createToolhelpSnapshotFallback();
FARPROC openThreadFallback();
