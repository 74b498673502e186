#pragma once

// The one way the tool deletes a file: now if it can, otherwise at the next
// start of Windows (setting rebootNeeded). 1 deleted, -1 scheduled, 0 neither.
// Callers log the outcome and keep the tallies.
int deleteWithRebootFallback(const char* path);
