#pragma once
#include <string>

// Makes `link` a junction (an NTFS mount point) to the folder `target`. False,
// with the reason in `whyNot`, where that cannot be done: on the 95 family, or
// where the file system (or Wine) does not make junctions.
bool makeJunction(const std::string& link, const std::string& target, std::string& whyNot);
// Removes the junction itself, not what it points to.
void removeJunction(const std::string& link);
