#pragma once
#include "app/RemovalRequest.h"

// Makes the log the request's /LOG= name, if it gives one, or the profile's,
// with its environment variables expanded. A name whose expansion does not fit
// a path leaves the log without a name, so none can be created.
void useRequestedLogPath(const RemovalRequest& request);
