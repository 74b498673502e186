#pragma once
#include <string>
#include <vector>

// What extracting the definitions archive put on disk, so that it can be taken
// away again.
struct ExtractedFiles {
    std::vector<std::string> files;    // every file written in full
    std::vector<std::string> folders;  // every subfolder the entries used, parents first
};

// Extracts every entry of the ZIP archive file `archivePath` into `folder`
// (which ends with a backslash), under the entry's stored name, creating the
// subfolders the name holds. An entry whose name could reach outside the folder
// (see zip::isSafeName) or whose path would not fit 260 characters is skipped;
// an entry that fails to extract leaves no file. Adds what it wrote to
// `extracted`.
void extractArchive(const char* archivePath, const std::string& folder, ExtractedFiles& extracted);

// Deletes the files of `extracted`, then removes its folders, deepest first; a
// folder that still holds something stays.
void removeExtracted(const ExtractedFiles& extracted);
