#include "engine/DefinitionsFolder.h"

#include <windows.h>

#include <cstdio>

#include "platform/PlatformInfo.h"
#include "platform/PrivateFolderSecurity.h"

namespace definitionsFolderSeed {
uint32_t (*seed)() = []() -> uint32_t {
    return GetTickCount() ^ (GetCurrentProcessId() * 0x9E3779B1u);
};
}  // namespace definitionsFolderSeed

namespace {

// What a name must be to be used: a plain folder, not a junction or another
// reparse point.
bool isPlainFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string definitionsFolderName(uint32_t seed, uint32_t attempt) {
    char name[16];
    snprintf(name, sizeof name, "defs%08lx",
             static_cast<unsigned long>(seed + attempt * 0x61C88647u));
    return name;
}

bool DefinitionsFolder::create(size_t room) {
    if (!path_.empty()) return false;
    char temporary[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temporary);
    if (length == 0 || length >= MAX_PATH) return false;
    PrivateFolderSecurity security;
    if (runningOnNT() && !security.build()) return false;
    const uint32_t seed = definitionsFolderSeed::seed();
    for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temporary + definitionsFolderName(seed, attempt);
        if (candidate.size() + 1 + room >= MAX_PATH) return false;
        // Fails for every name already taken: a file, a folder or a junction.
        if (CreateDirectoryA(candidate.c_str(), security.attributes())) return adopt(candidate);
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool DefinitionsFolder::adopt(const std::string& made) {
    if (!isPlainFolder(made)) return false;
    if (runningOnNT()) {
        // No delete sharing: the folder cannot be renamed or removed meanwhile.
        hold_.reset(CreateFileA(made.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!hold_) {
            RemoveDirectoryA(made.c_str());
            return false;
        }
    }
    path_ = made + "\\";
    return true;
}

void DefinitionsFolder::remove() {
    if (path_.empty()) return;
    removeExtracted(written_);
    written_ = ExtractedFiles();
    hold_.reset();
    RemoveDirectoryA(path_.substr(0, path_.size() - 1).c_str());
    path_.clear();
}
