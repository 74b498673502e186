#pragma once
#include <string>

// The machine's NetBIOS name, as a quarantine records it and a restore checks
// it; empty when the system does not answer.
std::string computerName();
