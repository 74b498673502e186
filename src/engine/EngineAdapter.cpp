#include "engine/EngineAdapter.h"

#include <cstdio>
#include <cstring>

#include "engine/DefinitionsArchive.h"
#include "platform/EntryLookup.h"
#include "platform/FaultGuard.h"

namespace {

constexpr WORD kArchiveResource = 149;
constexpr char kArchiveResourceType[] = "KEVAPI";
constexpr char kLibraryName[] = "kevapi32.dll";

// The program's own archive resource; null and 0 when it is absent.
const uint8_t* archiveResource(size_t& size) {
    HRSRC resource =
        FindResourceA(nullptr, MAKEINTRESOURCEA(kArchiveResource), kArchiveResourceType);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    size = bytes ? SizeofResource(nullptr, resource) : 0;
    return size ? static_cast<const uint8_t*>(bytes) : nullptr;
}

bool wasExtracted(const ExtractedFiles& written, const char* path) {
    for (const std::string& file : written.files)
        if (_stricmp(file.c_str(), path) == 0) return true;
    return false;
}

}  // namespace

EngineAdapter::EngineAdapter()
    : libraryPath(),
      fileCallbacks(engineFileCallbacks()),
      engineHandle(0),
      engineInit(nullptr),
      engineClose(nullptr),
      scanFile(nullptr),
      repairFileEntry(nullptr),
      freeVirusHandle(nullptr),
      getVirusInfo(nullptr) {}

EngineAdapter::~EngineAdapter() {
    if (engineHandle != 0) closeEngine();
    library.reset();
    folder_.remove();
}

template <typename Work>
bool EngineAdapter::callEngine(Work&& work) {
    if (faulted_) return false;
    if (runGuarded([](void* context) { (*static_cast<std::remove_reference_t<Work>*>(context))(); },
                   &work))
        return true;
    faulted_ = true;
    engineHandle = 0;
    return false;
}

void EngineAdapter::loadEngine(uint32_t option1, uint32_t option2, uint32_t option3) {
    if (!library && !unpackAndLoad()) return;
    findEntryPoints();
    if (!engineInit) return;
    // A second initialisation must not lose the first engine.
    closeEngine();
    uint32_t output = 0;
    uint32_t handle = 0;
    callEngine([&] {
        handle =
            engineInit(folder_.path().c_str(), option1, &fileCallbacks, option2, option3, &output);
    });
    if (!faulted_) engineHandle = handle;
}

bool EngineAdapter::unpackAndLoad() {
    if (!folder_.create(sizeof(kLibraryName))) return false;
    size_t size = 0;
    const uint8_t* archive = archiveResource(size);
    Unpacking unpacked = unpackDefinitions(archive, size, folder_.path(), folder_.written());
    if (unpacked != Unpacking::done) return false;
    std::snprintf(libraryPath, sizeof(libraryPath), "%s%s", folder_.path().c_str(), kLibraryName);
    if (!wasExtracted(folder_.written(), libraryPath)) return false;
    // Held without write or delete sharing until it is loaded, and checked to
    // be what the archive holds: nothing can take its place meanwhile.
    UniqueFile held(CreateFileA(libraryPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held || !holdsEntry(held.get(), archive, size, folder_.path(), kLibraryName)) return false;
    library.reset(LoadLibraryExA(libraryPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return static_cast<bool>(library);
}

void EngineAdapter::findEntryPoints() {
    HMODULE module = library.get();
    lookUp(module, "_KEVEngineInit@24", engineInit);
    lookUp(module, "_KEVEngineClose@4", engineClose);
    lookUp(module, "_KEVScanFile@20", scanFile);
    lookUp(module, "_KEVRepairFile@12", repairFileEntry);
    lookUp(module, "_KEVFreeVirusHandle@4", freeVirusHandle);
    lookUp(module, "_KEVGetVirusInfo@16", getVirusInfo);
}

void EngineAdapter::closeEngine() {
    if (engineClose && engineHandle != 0) callEngine([&] { engineClose(engineHandle); });
    engineHandle = 0;
}

uint32_t EngineAdapter::scan(const char* path) {
    if (!isOn() || !scanFile) return 0;
    uint32_t virus = 0;
    return callEngine([&] { scanFile(engineHandle, path, 0, 1, &virus); }) ? virus : 0;
}

void EngineAdapter::release(uint32_t virus) {
    if (freeVirusHandle) callEngine([&] { freeVirusHandle(virus); });
}

bool EngineAdapter::checkFile(const char* path, char* threatName) {
    threatName[0] = '\0';
    uint32_t virus = scan(path);
    if (virus == 0) return false;
    if (getVirusInfo) {
        uint32_t room = kThreatNameRoom;
        if (!callEngine([&] { getVirusInfo(virus, 0, threatName, &room); })) threatName[0] = '\0';
        threatName[kThreatNameRoom - 1] = '\0';
    }
    release(virus);
    return true;
}

bool EngineAdapter::repairFile(const char* path) {
    uint32_t virus = scan(path);
    if (faulted_) return false;
    if (virus == 0) return true;
    if (repairFileEntry) callEngine([&] { repairFileEntry(engineHandle, path, 0); });
    release(virus);
    uint32_t remaining = scan(path);
    if (faulted_) return false;
    if (remaining == 0) return true;
    release(remaining);
    return false;
}
