#include "profile/ActiveProfile.h"

namespace {
// Null until a test binds a profile: the built-in one is read through a pointer
// defined in another source, which no static initialiser here may rely on.
ThreatProfile* boundProfile = nullptr;

ThreatProfile& current() { return boundProfile ? *boundProfile : *builtInProfile; }
}  // namespace

const ThreatProfile& profile() { return current(); }

void bindProfile(ThreatProfile* profile) { boundProfile = profile; }

void setLogFileName(const char* logFileName) { current().logFileName = logFileName; }
