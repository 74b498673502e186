#pragma once

// Switches one privilege of the process token on (enable non-zero) or off.
// Non-zero when the token was opened, the privilege looked up, the token
// adjusted and closed again; a privilege the token does not hold still counts
// as success when the adjustment itself succeeds.
int setProcessPrivilege(const char* privilegeName, int enable);
