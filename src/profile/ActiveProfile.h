#pragma once
#include "profile/ThreatProfile.h"

// The one process-wide way remediation code reads the threat profile. The
// product binds the Drevok profile; a test may bind a profile of its own.
const ThreatProfile& profile();
void bindProfile(ThreatProfile* profile);

// The only field replaced at run time: /LOG= and its expanded form.
void setLogFileName(const char* logFileName);

extern ThreatProfile drevokProfile;

// Knowledge-base address printed under the undeletable-files outcome.
extern const char* const kKnowledgeBaseAddress;
