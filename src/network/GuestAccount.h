#pragma once

// The Guest account of an NT-family machine (local machine, fixed names
// "Guest" and "Administrators"). Each loads "netapi32.dll", looks its entry
// points up by name and frees the library before returning; neither logs.

// 1 when Guest was taken out of the local Administrators group, else 0.
int removeGuestFromAdministrators();

// Sets the disabled flag in the Guest account's flags, keeping the others, and
// writes the record back (also when it was already disabled): 1 when written.
int disableGuestAccount();
