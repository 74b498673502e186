#pragma once
#include "profile/ThreatProfile.h"

// The one process-wide way remediation code reads the threat profile: the
// built-in profile, unless a test binds a profile of its own.
const ThreatProfile& profile();
void bindProfile(ThreatProfile* profile);  // null binds the built-in profile again

// The only field replaced at run time: /LOG= and its expanded form.
void setLogFileName(const char* logFileName);

// The profile compiled from the threat description the program was built for
// (tools/profile-compiler.py), with the knowledge-base address printed under
// the undeletable-files outcome.
extern ThreatProfile* const builtInProfile;
extern const char* const kKnowledgeBaseAddress;

// The Drevok description's profile, which the test programs are linked with.
extern ThreatProfile drevokProfile;
