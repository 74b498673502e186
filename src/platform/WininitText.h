#pragma once
#include <string>
#include <vector>

enum class RenameEdit {
    Added,             // the entry is in the text now
    AlreadyScheduled,  // the text already held it; unchanged
    Refused,           // the path cannot be written as an entry; unchanged
};

// Schedules `path` for deletion in the text of a WININIT.INI: adds the line
// "NUL=<path>" right after the first "[rename]" section header (letter case
// free, blanks before it allowed, "[renamed]" is another section), or a new
// section at the end when there is none, and keeps every other byte as it was.
// A path already listed in that section as NUL= leaves the text unchanged. A
// path that is empty, holds a line break or zero, or begins or ends with a
// blank (which the reader at start-up would strip) is refused.
// Free of Windows types: reading and writing the file stay with the caller.
RenameEdit scheduleDeletionIn(std::string& text, const std::string& path);

// The same for a replacement: the line "<target>=<source>", by which Windows
// moves `source` onto `target` at its next start; the same pair already listed
// leaves the text unchanged, and either path is refused as above, as is a
// target holding "=" or beginning with "[" or ";".
RenameEdit scheduleReplacementIn(std::string& text, const std::string& target,
                                 const std::string& source);

// Takes back a pending deletion: removes every "NUL=<path>" line (letter case
// and blanks as above) from each "[rename]" section, line end included, and
// keeps every other byte as it was. False when no such line was there (the
// text is unchanged).
bool cancelDeletionIn(std::string& text, const std::string& path);

// The same for a pending replacement: removes every "<target>=<source>" line
// whose target is `target` (NUL aside) from each "[rename]" section. The source
// of each removed line that lies in the target's own folder, where a
// replacement is made ready, is added to `sources`.
bool cancelReplacementIn(std::string& text, const std::string& target,
                         std::vector<std::string>& sources);
