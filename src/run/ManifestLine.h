#pragma once
// One line of a quarantine's manifest.txt: which item file holds what.
//
//   00000001.rdq<TAB>1<TAB>C:\WINDOWS\NOTEPAD.EXE<TAB><TAB>3f0a9c21<CR><LF>
//
// Fields: the item file's name (eight digits and ".rdq"), the kind (1..7), the
// origin and the value name (empty but for registry values), then a check: the
// first four bytes of the SHA-256 of the line before its last TAB, in lower-case
// hex. In the origin and the name, control characters, DEL and '%' are written
// as '%' and two upper-case hex digits; blanks and other bytes stay as they
// are. The check tells a line cut short by a power loss (and then ended by the
// next run) from a whole one. No Windows types (the parser is fuzzed natively).
#include <string>

#include "run/QuarantineItem.h"

struct ManifestEntry {
    std::string fileName;
    ItemKind kind = ItemKind::File;
    std::string origin;
    std::string name;
};

// True for "NNNNNNNN.rdq" with eight decimal digits.
bool isItemFileName(const std::string& fileName);

// The entry's line with its CR LF end.
std::string formatManifestLine(const ManifestEntry& entry);

// The entry of a line given without its line end; false (with `out` unchanged)
// unless the line is exactly what formatManifestLine makes of some entry.
bool parseManifestLine(const std::string& line, ManifestEntry& out);
