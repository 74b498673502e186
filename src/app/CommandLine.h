#pragma once
#include "app/RemovalRequest.h"

// Parses the whole process command line (program path first) into `request`,
// which holds the current values (the profile's defaults); only what the
// options name changes. The line is upper-cased first, blanks are the only
// separators, and only its first 255 characters are examined. The copy it
// reads them from is wiped before it returns, as it holds the passwords.
void parseCommandLine(const char* commandLine, bool allowDeleteAdminShares,
                      RemovalRequest& request);
