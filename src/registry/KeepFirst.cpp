#include "registry/KeepFirst.h"

#include "run/RunState.h"

std::string fullKeyPath(HKEY root, const char* subKey, const char* givenPath) {
    const char* rootName = rootKeyName(root);
    if (!rootName) return givenPath;
    return std::string(rootName) + "\\" + subKey;
}

bool keepValueFirst(RunState& run, HKEY key, const std::string& keyPath, const char* name) {
    if (run.quarantine.keepValue(key, keyPath.c_str(), name) != KeepOutcome::NotKept) return true;
    run.log.message(
        "The registry value \"%s\" in the key \"%s\" was left as it was: it could not be kept in "
        "the quarantine.",
        name[0] ? name : "(Default)", keyPath.c_str());
    return false;
}

bool keepKeyFirst(RunState& run, HKEY root, const char* subKey, const std::string& keyPath) {
    if (run.quarantine.keepKey(root, subKey, keyPath.c_str()) != KeepOutcome::NotKept) return true;
    run.log.message(
        "The registry key \"%s\" was left as it was: it could not be kept in the quarantine.",
        keyPath.c_str());
    return false;
}
