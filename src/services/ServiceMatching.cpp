#include "services/ServiceMatching.h"

#include <cstring>

namespace {

bool actsInPass(const ServiceFix& fix, int pass) {
    return (fix.passMask & static_cast<uint32_t>(pass)) != 0;
}

// A null pattern matches every name; otherwise an exact or a prefix comparison
// (the pattern's length), both ignoring the case of ASCII letters.
bool nameMatches(const char* pattern, uint32_t exactly, const char* name) {
    if (!pattern) return true;
    if (!name) return false;
    if (exactly) return _stricmp(name, pattern) == 0;
    return _strnicmp(name, pattern, strlen(pattern)) == 0;
}

}  // namespace

bool anyServiceFixForPass(const ThreatProfile& threat, int pass) {
    for (uint32_t i = 0; i < threat.serviceFixCount; ++i)
        if (actsInPass(threat.serviceFixes[i], pass)) return true;
    return false;
}

const ServiceFix* findServiceFix(const ThreatProfile& threat, int pass, const char* keyName,
                                 const char* displayName) {
    for (uint32_t i = 0; i < threat.serviceFixCount; ++i) {
        const ServiceFix& fix = threat.serviceFixes[i];
        if (actsInPass(fix, pass) &&
            nameMatches(fix.serviceName, fix.matchServiceNameExactly, keyName) &&
            nameMatches(fix.displayName, fix.matchDisplayNameExactly, displayName))
            return &fix;
    }
    return nullptr;
}
