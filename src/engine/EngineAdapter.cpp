#include "engine/EngineAdapter.h"

#include <cstdio>
#include <cstring>

#include "platform/EntryLookup.h"
#include "platform/FaultGuard.h"
#include "platform/FileWrites.h"

// The definitions paths under the temporary folder, each in a 260-character buffer.
struct DefinitionsPaths {
    char folder[MAX_PATH];   // with its trailing backslash
    char archive[MAX_PATH];  // the archive as written from the resource
    char library[MAX_PATH];
    char removal[MAX_PATH];  // the folder without its trailing backslash
};

namespace {

constexpr WORD kArchiveResource = 149;
constexpr char kArchiveResourceType[] = "KEVAPI";

template <size_t Room>
bool formatPath(char (&buffer)[Room], const char* pattern, const char* value) {
    int length = snprintf(buffer, Room, pattern, value);
    return length >= 0 && static_cast<size_t>(length) < Room;
}

// False when the temporary folder is unknown or too long for one of the paths.
bool definitionsPaths(DefinitionsPaths& paths) {
    char temporary[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temporary);
    if (length == 0 || length >= MAX_PATH) return false;
    return formatPath(paths.folder, "%sdefs\\", temporary) &&
           formatPath(paths.archive, "%sdefs.dat", paths.folder) &&
           formatPath(paths.library, "%sdefs\\kevapi32.dll", temporary) &&
           formatPath(paths.removal, "%sdefs", temporary);
}

// Writes the program's own archive resource to `archivePath`; an absent
// resource leaves an empty file. False when the file cannot be created or
// written whole.
bool writeArchive(const char* archivePath) {
    HRSRC resource =
        FindResourceA(nullptr, MAKEINTRESOURCEA(kArchiveResource), kArchiveResourceType);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = bytes ? SizeofResource(nullptr, resource) : 0;
    UniqueFile archive(CreateFileA(archivePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive) return false;
    return size == 0 || writeAll(archive.get(), bytes, size);
}

bool wasExtracted(const ExtractedFiles& extracted, const char* path) {
    for (const std::string& file : extracted.files)
        if (_stricmp(file.c_str(), path) == 0) return true;
    return false;
}

// Deletes every file directly in `folder` (directories and entries whose
// attributes cannot be read are left), then removes the folder if it is empty.
void removeDefinitionsFolder(const char* folder) {
    char path[MAX_PATH];
    if (!formatPath(path, "%s\\*.*", folder)) return;
    WIN32_FIND_DATAA entry;
    UniqueFind listing(FindFirstFileA(path, &entry));
    if (listing) {
        do {
            int length = snprintf(path, sizeof(path), "%s\\%s", folder, entry.cFileName);
            if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) continue;
            if (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) continue;
            DeleteFileA(path);
        } while (FindNextFileA(listing.get(), &entry));
    }
    listing.reset();
    RemoveDirectoryA(folder);
}

}  // namespace

EngineAdapter::EngineAdapter()
    : libraryPath(),
      fileCallbacks(engineFileCallbacks()),
      engineHandle(0),
      engineInit(nullptr),
      engineClose(nullptr),
      scanFile(nullptr),
      scanBoot(nullptr),
      scanMasterBoot(nullptr),
      scanMemory(nullptr),
      repairFileEntry(nullptr),
      deleteFileEntry(nullptr),
      repairBoot(nullptr),
      repairMasterBoot(nullptr),
      freeVirusHandle(nullptr),
      getVirusInfo(nullptr) {}

EngineAdapter::~EngineAdapter() {
    if (engineHandle != 0) closeEngine();
    library.reset();
    removeExtracted(extracted_);
    DefinitionsPaths paths;
    if (definitionsPaths(paths)) removeDefinitionsFolder(paths.removal);
}

void EngineAdapter::loadEngine(uint32_t option1, uint32_t option2, uint32_t option3) {
    DefinitionsPaths paths;
    if (!definitionsPaths(paths)) return;
    if (!library && !unpackAndLoad(paths)) return;
    findEntryPoints();
    if (!engineInit) return;
    // A second initialisation must not lose the first engine.
    closeEngine();
    uint32_t output = 0;
    engineHandle = guardedOr<uint32_t>(0, [&] {
        return engineInit(paths.folder, option1, &fileCallbacks, option2, option3, &output);
    });
}

bool EngineAdapter::unpackAndLoad(const DefinitionsPaths& paths) {
    CreateDirectoryA(paths.removal, nullptr);
    if (!writeArchive(paths.archive)) return false;
    extractArchive(paths.archive, paths.folder, extracted_);
    std::snprintf(libraryPath, sizeof(libraryPath), "%s", paths.library);
    // A library this call did not write (left from an earlier run, or put
    // there by someone else) is never loaded.
    if (!wasExtracted(extracted_, libraryPath)) return false;
    library.reset(LoadLibraryExA(libraryPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return static_cast<bool>(library);
}

void EngineAdapter::findEntryPoints() {
    HMODULE module = library.get();
    lookUp(module, "_KEVEngineInit@24", engineInit);
    lookUp(module, "_KEVEngineClose@4", engineClose);
    lookUp(module, "_KEVScanFile@20", scanFile);
    scanBoot = GetProcAddress(module, "_KEVScanBoot@12");
    scanMasterBoot = GetProcAddress(module, "_KEVScanMasterBoot@12");
    scanMemory = GetProcAddress(module, "_KEVScanMemory@8");
    lookUp(module, "_KEVRepairFile@12", repairFileEntry);
    deleteFileEntry = GetProcAddress(module, "_KEVDeleteFile@12");
    repairBoot = GetProcAddress(module, "_KEVRepairBoot@8");
    repairMasterBoot = GetProcAddress(module, "_KEVRepairMasterBoot@8");
    lookUp(module, "_KEVFreeVirusHandle@4", freeVirusHandle);
    lookUp(module, "_KEVGetVirusInfo@16", getVirusInfo);
}

void EngineAdapter::closeEngine() {
    if (engineClose && engineHandle != 0)
        guardedOr<uint32_t>(0, [&] { return engineClose(engineHandle); });
    engineHandle = 0;
}

uint32_t EngineAdapter::scan(const char* path) {
    if (!library || engineHandle == 0 || !scanFile) return 0;
    uint32_t virus = 0;
    bool returned = guardedOr(false, [&] {
        scanFile(engineHandle, path, 0, 1, &virus);
        return true;
    });
    return returned ? virus : 0;
}

void EngineAdapter::release(uint32_t virus) {
    if (freeVirusHandle) guardedOr<uint32_t>(0, [&] { return freeVirusHandle(virus); });
}

bool EngineAdapter::checkFile(const char* path, char* threatName) {
    threatName[0] = '\0';
    uint32_t virus = scan(path);
    if (virus == 0) return false;
    if (getVirusInfo) {
        uint32_t room = kThreatNameRoom;
        bool returned = guardedOr(false, [&] {
            getVirusInfo(virus, 0, threatName, &room);
            return true;
        });
        if (!returned) threatName[0] = '\0';
        threatName[kThreatNameRoom - 1] = '\0';
    }
    release(virus);
    return true;
}

bool EngineAdapter::repairFile(const char* path) {
    uint32_t virus = scan(path);
    if (virus == 0) return true;
    if (repairFileEntry)
        guardedOr<uint32_t>(0, [&] { return repairFileEntry(engineHandle, path, 0); });
    release(virus);
    uint32_t remaining = scan(path);
    if (remaining == 0) return true;
    release(remaining);
    return false;
}
