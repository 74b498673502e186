#pragma once
// The NT family's list of renames carried out at the next start: the data of
// the REG_MULTI_SZ value PendingFileRenameOperations, as pairs of strings, a
// source ("\??\C:\path") and its target, empty for a deletion; a pair's empty
// target is no end of the list, only an empty source is. No Windows types.
#include <string>
#include <vector>

// Removes each deletion of `path` (letter case aside, with or without the
// "\??\" prefix) from the list; false, with `data` unchanged, when none was
// listed. The rest of the list keeps its order; `data` ends with the list's
// closing zero.
bool cancelPendingDeletionIn(std::string& data, const std::string& path);

// The same for each rename onto `path` (its target also with a leading "!",
// which lets it replace a file there). The source of each removed pair that
// lies in the target's own folder, where a replacement is made ready, is added
// to `sources` without its "\??\" prefix: left in place, it would stay behind.
bool cancelPendingReplacementIn(std::string& data, const std::string& path,
                                std::vector<std::string>& sources);
