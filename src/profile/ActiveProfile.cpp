#include "profile/ActiveProfile.h"

namespace {
ThreatProfile* boundProfile = &drevokProfile;
}

const ThreatProfile& profile() { return *boundProfile; }

void bindProfile(ThreatProfile* profile) { boundProfile = profile ? profile : &drevokProfile; }

void setLogFileName(const char* logFileName) { boundProfile->logFileName = logFileName; }
