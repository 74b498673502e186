#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/DefinitionsFolder.h"
#include "engine/EngineFileCallbacks.h"
#include "platform/UniqueHandle.h"

// Room of the engine's threat name for one file.
constexpr uint32_t kThreatNameRoom = 260;

// The external scanning engine, "kevapi32.dll", for the length of one walk. It
// travels inside the program as a ZIP archive (resource "KEVAPI" 149), which
// loadEngine unpacks into a definitions folder of the run's own under the
// temporary folder (see DefinitionsFolder and unpackDefinitions); destruction
// closes the engine, unloads it and removes what the run put there.
//
// Every call into the engine runs under the fault guard: a fault there counts
// as a result of 0, and switches the engine off for good, since it may have
// left its own state broken (a lock held): no call reaches it afterwards, not
// even the closing one. Without a loaded library, without _KEVEngineInit@24,
// or with an engine handle of 0, the engine is off and every file is clean.
class EngineAdapter {
public:
    EngineAdapter();
    // Closes the engine if it is open, unloads the library, then deletes what
    // the run put into its definitions folder, and the folder (a folder that
    // still holds something else stays).
    virtual ~EngineAdapter();
    EngineAdapter(const EngineAdapter&) = delete;
    EngineAdapter& operator=(const EngineAdapter&) = delete;

    // Unpacks the archive and loads the library (unless the library is already
    // loaded; the archive is unpacked once per adapter), looks the entry points
    // up and initialises the engine with the three options. The library is
    // loaded only when this call extracted it whole from the program's own
    // archive, from a file held open without write or delete sharing that
    // holds exactly the archive's bytes. Nothing happens when the temporary
    // folder's path is too long for the definitions paths.
    void loadEngine(uint32_t option1, uint32_t option2, uint32_t option3);
    // Calls _KEVEngineClose@4 for an open engine; the engine handle becomes 0.
    void closeEngine();
    // True while an engine is open: a library loaded and initialised, and no
    // fault in it since.
    bool isOn() const { return library && engineHandle != 0 && !faulted_; }
    // True once a call into the engine faulted.
    bool faulted() const { return faulted_; }

    // True when the engine finds the file infected; `threatName`
    // (kThreatNameRoom bytes) then holds the threat's name.
    bool checkFile(const char* path, char* threatName);
    // True when the file is clean after the engine's repair, or when there is
    // no engine to repair with; false when the engine faulted meanwhile.
    bool repairFile(const char* path);

private:
    using EngineInit = uint32_t(WINAPI*)(const char* folder, uint32_t option1,
                                         const EngineFileCallbacks* callbacks, uint32_t option2,
                                         uint32_t option3, uint32_t* output);
    using EngineClose = uint32_t(WINAPI*)(uint32_t engine);
    using ScanFile = uint32_t(WINAPI*)(uint32_t engine, const char* path, uint32_t, uint32_t,
                                       uint32_t* virus);
    using RepairFile = uint32_t(WINAPI*)(uint32_t engine, const char* path, uint32_t);
    using FreeVirusHandle = uint32_t(WINAPI*)(uint32_t virus);
    using GetVirusInfo = uint32_t(WINAPI*)(uint32_t virus, uint32_t, char* name, uint32_t* room);

    bool unpackAndLoad();
    void findEntryPoints();
    // Runs work() under the fault guard; after a fault the engine is off and
    // work is never run again. False when it did not return.
    template <typename Work>
    bool callEngine(Work&& work);
    uint32_t scan(const char* path);
    void release(uint32_t virus);

    char libraryPath[MAX_PATH];
    EngineFileCallbacks fileCallbacks;
    UniqueLibrary library;
    uint32_t engineHandle;
    EngineInit engineInit;
    EngineClose engineClose;
    ScanFile scanFile;
    RepairFile repairFileEntry;
    FreeVirusHandle freeVirusHandle;
    GetVirusInfo getVirusInfo;

    DefinitionsFolder folder_;
    bool faulted_ = false;
};
