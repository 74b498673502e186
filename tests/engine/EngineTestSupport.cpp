#include "engine/EngineTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/UniqueHandle.h"

namespace {

const char kEngineLog[] = "C:\\lab\\kevengine.log";

void listUnder(const std::string& folder, const std::string& prefix, bool wantFolders,
               std::vector<std::string>& found) {
    WIN32_FIND_DATAA entry;
    UniqueFind listing(FindFirstFileA((folder + "\\*.*").c_str(), &entry));
    if (!listing) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == wantFolders) found.push_back(prefix + name);
        if (isFolder) listUnder(folder + "\\" + name, prefix + name + "\\", wantFolders, found);
    } while (FindNextFileA(listing.get(), &entry));
}

std::vector<std::string> listSorted(const std::string& folder, bool wantFolders) {
    std::vector<std::string> found;
    listUnder(folder, "", wantFolders, found);
    std::sort(found.begin(), found.end());
    return found;
}

DWORD diskRoom;

BOOL WINAPI fillingWrite(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED) {
    DWORD part = count < diskRoom ? count : diskRoom;
    diskRoom -= part;
    BOOL whole = ::WriteFile(file, bytes, part, written, nullptr) && part == count;
    if (!whole) SetLastError(ERROR_DISK_FULL);
    return whole;
}

std::string temporaryPath(const std::string& fresh, size_t length) {
    if (length <= fresh.size() + 1) return fresh;
    std::string path = fresh + "\\" + std::string(length - fresh.size() - 1, 'L');
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

}  // namespace

TemporaryFolderOverride::TemporaryFolderOverride(size_t length)
    : path_(temporaryPath(folder_.path(), length)), tmp_("TMP", path_) {}

std::string TemporaryFolderOverride::definitions() const {
    std::vector<std::string> made;
    for (const std::string& name : listSorted(path_, true))
        if (name.size() == 12 && name.rfind("defs", 0) == 0 &&
            name.find_first_not_of("0123456789abcdef", 4) == std::string::npos)
            made.push_back(name);
    EXPECT_GE(1u, made.size()) << "more than one definitions folder";
    return made.empty() ? std::string() : path_ + "\\" + made[0];
}

std::vector<std::string> filesUnder(const std::string& folder) { return listSorted(folder, false); }

std::vector<std::string> foldersUnder(const std::string& folder) {
    return listSorted(folder, true);
}

bool folderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> engineLog() {
    return fileExists(kEngineLog) ? readLines(kEngineLog) : std::vector<std::string>{};
}

void clearEngineLog() { DeleteFileA(kEngineLog); }

std::string entryContent(const std::string& name) {
    std::string line = name + " holds this line.\r\n";
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += line;
    return bytes;
}

std::string resourceBytes(const char* type, const char* name) {
    HRSRC resource = FindResourceA(nullptr, name, type);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(nullptr, resource)) : std::string();
}

FillingDisk::FillingDisk(DWORD room) : seam_(definitionsDisk::WriteFile, fillingWrite) {
    diskRoom = room;
}

DWORD FillingDisk::room() const { return diskRoom; }
