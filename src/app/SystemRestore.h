#pragma once

// The Windows ME System Restore test and its two messages.

extern const char kRestoreWarning[];
extern const char kRestoreReminder[];

enum class RestoreState { Unknown, Enabled, Disabled };

// Enabled when "SystemRestore" reads with a first byte 'Y', disabled when it
// reads otherwise, unknown when it cannot be read.
RestoreState systemRestoreState();

// Not silent, the profile asks for the test, and the machine runs Windows ME.
bool restoreCheckApplies(bool silent);
