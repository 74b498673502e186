#pragma once
#include <windows.h>

// The rights the run needs on the NT family. The security calls are looked up
// by name at each call, so that the program also starts where the security
// library lacks them.

// Sets *isAdmin to 0 once the token's groups have been read, and to 1 when an
// enabled Administrators group is among them. Answers 0, 87 for a null
// pointer, or the error code of the call that failed; 0 also when the check
// cannot be made (library or entry point missing), leaving *isAdmin alone.
DWORD checkAdministrator(DWORD* isAdmin);

// Switch the privilege on in the process token; true at once off the NT family.
bool enableDebugPrivilege();
bool enableShutdownPrivilege();
