#pragma once
#include <string>

// "<ProductName> <ProductVersion>" from the program's version resource, or ""
// when they cannot be read.
std::string versionCaption();
