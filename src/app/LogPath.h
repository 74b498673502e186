#pragma once
#include <string>

#include "app/RemovalRequest.h"

// Makes the log the request's /LOG= name, if it gives one, or the profile's,
// with its environment variables expanded. A name whose expansion does not fit
// a path leaves the log without a name, so none can be created.
void useRequestedLogPath(const RemovalRequest& request);

// A folder from the command line with its environment variables expanded
// (\\server\share\%COMPUTERNAME%); empty when the expansion does not fit a path.
std::string expandedPath(const std::string& text);
