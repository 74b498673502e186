#pragma once
#include "profile/ThreatProfile.h"

// True when some row of the profile's service table acts in this pass.
bool anyServiceFixForPass(const ThreatProfile& threat, int pass);

// The first row, in table order, that acts in this pass and whose patterns
// match the service's key name and display name; null when none does.
const ServiceFix* findServiceFix(const ThreatProfile& threat, int pass, const char* keyName,
                                 const char* displayName);
