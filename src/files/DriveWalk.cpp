#include "files/DriveWalk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/EngineAdapter.h"
#include "engine/OnAccessControl.h"
#include "files/FileDeletion.h"
#include "files/FileRepair.h"
#include "files/FileSignatures.h"
#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"
#include "run/WalkPacer.h"

namespace {

constexpr size_t kMaxFolderPath = 516;
constexpr size_t kJoinedPathRoom = kMaxFolderPath + 2;
constexpr DWORD kDriveListRoom = 1024;
constexpr DWORD kAttributesThatBlock =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A file the engine found (with the threat's name) that it could not repair.
const DeletionLines kEngineLines = {
    "The file \"%s\" is infected with %s. The file has been deleted since it cannot be repaired.",
    "The file \"%s\" is infected with %s. This file will be deleted by rebooting your system.",
    "The file \"%s\" is infected with %s. The tool could neither repair nor delete this file.",
};
// A file a signature found.
const DeletionLines kSignatureLines = {
    "The tool has deleted the viral file \"%s\".",
    "The tool could not delete the viral file \"%s\", it will be deleted on next reboot.",
    "The tool could not delete the viral file \"%s\".",
};

// One walk: its run, what the request decided, the engine (null without one,
// or after it failed) and the pacer that keeps the host informed.
struct Walk {
    Walk(RunState& run, const WalkSettings& settings, EngineAdapter* engine)
        : run(run), settings(settings), engine(engine), pacer(run, settings.host) {}

    RunState& run;
    const WalkSettings& settings;
    EngineAdapter* engine;
    WalkPacer pacer;
};

// What a detection-only run says of a file a removal run would delete or repair.
const char kDetectedDeletion[] =
    "Detection only: the file \"%s\" is infected. A removal run would delete it; it was left as "
    "it was.";

bool isDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Read-only, hidden and system stand in the way of writing and deleting, not of
// reading: they are cleared only before a stage that may change the file, and
// put back when they were cleared and the file stays.
class AttributeGuard {
public:
    AttributeGuard(MachineActions& actions, const char* path, DWORD listed)
        : actions_(actions), path_(path), listed_(listed) {}

    void clear() {
        if (blocking() && !cleared_) actions_.setAttributes(path_, FILE_ATTRIBUTE_NORMAL);
        cleared_ = true;
    }
    // The deletion clears them itself.
    void clearedByDeletion() { cleared_ = true; }
    void putBack() const {
        if (blocking() && cleared_) actions_.setAttributes(path_, listed_);
    }

private:
    bool blocking() const { return (listed_ & kAttributesThatBlock) != 0; }

    MachineActions& actions_;
    const char* path_;
    DWORD listed_;
    bool cleared_ = false;
};

// After its first fault the engine is dropped for the rest of the walk (it may
// have left its own state broken), which is logged once. True when it faulted.
bool engineFaulted(Walk& walk) {
    if (!walk.engine->faulted()) return false;
    walk.run.log.message(
        "The scanning engine failed and was switched off for the rest of the scan.");
    walk.engine = nullptr;
    return true;
}

// The engine's verdict; true when the file is gone or scheduled to go. A fault
// while the file is checked leaves it to the signature stages; a fault while it
// is repaired leaves it unrepaired.
bool engineStage(Walk& walk, const char* path, const AttributeGuard& attributes) {
    RunState& run = walk.run;
    char threatName[kThreatNameRoom] = {};
    if (!walk.engine) return false;
    bool infected = walk.engine->checkFile(path, threatName);
    if (engineFaulted(walk) || !infected) return false;
    if (run.actions.withholding()) {
        // The engine's repair writes through its own callbacks: it is not asked.
        keepCopy(run, path);
        ++run.counters.filesInfectedFound;
        run.log.message(
            "Detection only: the file \"%s\" is infected with %s. A removal run would repair or "
            "delete it; it was left as it was.",
            path, threatName);
        return true;
    }
    walk.pacer.slowStepAhead(path);
    // A file the quarantine could not keep is left exactly as it was.
    if (!keepBeforeChange(run, path)) {
        attributes.putBack();
        return true;
    }
    bool repaired = walk.engine->repairFile(path);
    engineFaulted(walk);
    if (repaired) {
        run.log.message("The file \"%s\" is infected with %s. The file is repaired.", path,
                        threatName);
        ++run.counters.filesRepaired;
        return false;
    }
    DeletionOutcome outcome = deleteWithRebootFallback(run, path);
    recordDeletion(run, outcome, kEngineLines, path, threatName);
    if (outcome == DeletionOutcome::SystemFileKept || outcome == DeletionOutcome::NotKept)
        attributes.putBack();
    return outcome != DeletionOutcome::Failed;
}

uint64_t listedSize(const WIN32_FIND_DATAA& entry) {
    return (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

void examineFile(Walk& walk, const char* path, const WIN32_FIND_DATAA& entry) {
    RunState& run = walk.run;
    ++run.counters.filesScanned;
    // The listing's size alone settles a file too small for every signature that
    // no repair record can apply to: it is examined without being opened. A path
    // too long to scan still reaches the signature stage, which reports it. With
    // an engine every file is opened, and the engine's repair may change its size.
    uint64_t size = listedSize(entry);
    bool sizeSettles = !walk.engine;
    bool repairable = !sizeSettles || repairMayApply(path, size);
    bool signatureStage =
        !sizeSettles || signaturesMayMatch(size) || std::strlen(path) > kMaxScannablePath;
    if (!repairable && !signatureStage) return;

    AttributeGuard attributes(run.actions, path, entry.dwFileAttributes);
    if (walk.engine) attributes.clear();
    if (engineStage(walk, path, attributes)) return;
    if (repairable && run.actions.withholding()) {
        if (repairWouldApply(path)) {
            keepCopy(run, path);
            ++run.counters.filesInfectedFound;
            run.log.message(
                "Detection only: the file \"%s\" is infected. A removal run would repair it; it "
                "was left as it was.",
                path);
            return;
        }
    } else if (repairable) {
        attributes.clear();
        if (repairBySignature(run, path) != RepairOutcome::NotApplicable) {
            attributes.putBack();
            return;
        }
    }
    if (!signatureStage || !matchFileSignatures(run, path)) {
        attributes.putBack();
        return;
    }
    if (run.actions.withholding()) {
        reportDeletion(run, path, kDetectedDeletion);
        return;
    }
    attributes.clearedByDeletion();
    walk.pacer.slowStepAhead(path);
    DeletionOutcome outcome = deleteInfected(run, path);
    recordDeletion(run, outcome, kSignatureLines, path);
    if (outcome == DeletionOutcome::Failed || outcome == DeletionOutcome::SystemFileKept ||
        outcome == DeletionOutcome::NotKept)
        attributes.putBack();
}

// An exclusion that names nothing would be a prefix of every folder and switch
// the whole scan off: it excludes nothing.
bool excluded(const WalkSettings& settings, const char* folderPath) {
    if (!settings.excludeGiven || !settings.excludePath || settings.excludePath[0] == '\0')
        return false;
    size_t length = std::strlen(settings.excludePath);
    return _strnicmp(folderPath, settings.excludePath, length) == 0;
}

bool walkableDrive(UINT type, bool scanMappedDrives) {
    return type == DRIVE_FIXED || (scanMappedDrives && type == DRIVE_REMOTE);
}

struct ListingTraits {
    using Type = HANDLE;
    static Type empty() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { walkListing::FindClose(h); }
};
using UniqueListing = UniqueResource<ListingTraits>;

bool usableShortName(const WIN32_FIND_DATAA& entry) {
    return entry.cAlternateFileName[0] != '\0' && !std::strchr(entry.cAlternateFileName, '?');
}

bool holdsNonAscii(const char* name) {
    for (; *name; ++name) {
        if (static_cast<unsigned char>(*name) >= 0x80) return true;
    }
    return false;
}

// A name outside plain ASCII may hold look-alikes of the real characters (a "Z"
// with a dot above listed as "Z"), and then opens another file or none. The
// listed name reaches the entry when the file it names has the entry's own
// short name; on a volume without short names, the entry's size and times.
bool listedNameReaches(const char* folderPath, const WIN32_FIND_DATAA& entry) {
    char path[kJoinedPathRoom];
    snprintf(path, sizeof path, "%s\\%s", folderPath, entry.cFileName);
    WIN32_FIND_DATAA found;
    UniqueListing probe(walkListing::FindFirstFileA(path, &found));
    if (!probe || lstrcmpiA(found.cAlternateFileName, entry.cAlternateFileName) != 0) return false;
    return entry.cAlternateFileName[0] != '\0' ||
           (found.nFileSizeHigh == entry.nFileSizeHigh &&
            found.nFileSizeLow == entry.nFileSizeLow &&
            CompareFileTime(&found.ftCreationTime, &entry.ftCreationTime) == 0 &&
            CompareFileTime(&found.ftLastWriteTime, &entry.ftLastWriteTime) == 0);
}

// The name by which a path reaches the entry, or null when none does. The
// listing gives ANSI names: a character outside the code page is listed as "?",
// and the path rules strip a trailing dot or blank, so such a listed name opens
// no file or another one. The short name reaches the entry itself.
const char* reachingName(const char* folderPath, const WIN32_FIND_DATAA& entry) {
    const char* name = entry.cFileName;
    size_t length = std::strlen(name);
    if (length == 0) return nullptr;
    if (isDotEntry(name)) return name;
    bool unreachable = std::strchr(name, '?') || name[length - 1] == '.' || name[length - 1] == ' ';
    if (!unreachable && !holdsNonAscii(name)) return name;
    if (!unreachable && listedNameReaches(folderPath, entry)) return name;
    return usableShortName(entry) ? entry.cAlternateFileName : nullptr;
}

}  // namespace

namespace walkListing {
decltype(&::FindFirstFileA) FindFirstFileA = ::FindFirstFileA;
decltype(&::FindNextFileA) FindNextFileA = ::FindNextFileA;
decltype(&::FindClose) FindClose = ::FindClose;
}  // namespace walkListing

namespace {

void walkFolder(Walk& walk, const char* folderPath) {
    RunState& run = walk.run;
    const WalkSettings& settings = walk.settings;
    if (!folderPath || run.counters.scanCancelled) return;
    if (excluded(settings, folderPath)) return;
    size_t folderLength = std::strlen(folderPath);
    if (folderLength > kMaxFolderPath) {
        run.log.message("The folder \"%s\" was not scanned.", folderPath);
        return;
    }
    char path[kJoinedPathRoom + 4];
    snprintf(path, sizeof path, "%s\\%s", folderPath, "*.*");
    WIN32_FIND_DATAA entry;
    UniqueListing listing(walkListing::FindFirstFileA(path, &entry));
    if (!listing) {
        run.log.message("The folder \"%s\" was not scanned.", folderPath);
        return;
    }
    do {
        if (folderLength + std::strlen(entry.cFileName) > kMaxFolderPath) {
            run.log.message("The folder/file \"%s\" in the folder \"%s\" was not scanned.",
                            entry.cFileName, folderPath);
            return;
        }
        const char* name = reachingName(folderPath, entry);
        snprintf(path, sizeof path, "%s\\%s", folderPath, name ? name : entry.cFileName);
        if (!name) {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                run.log.message("The folder \"%s\" was not scanned.", path);
            else
                run.log.message("The file \"%s\" could not be scanned.", path);
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!isDotEntry(name)) walkFolder(walk, path);
        } else {
            examineFile(walk, path, entry);
        }
        // A dot entry shows its folder, not "folder\.".
        walk.pacer.entryDone(name && isDotEntry(name) ? folderPath : path);
    } while (walkListing::FindNextFileA(listing.get(), &entry) && !run.counters.scanCancelled);
}

void walkDrives(Walk& walk) {
    char drives[kDriveListRoom + 1] = {};
    DWORD length = GetLogicalDriveStringsA(kDriveListRoom, drives);
    if (length == 0 || length > kDriveListRoom) return;
    for (char* root = drives; root[0] != '\0' && root[1] == ':'; root += std::strlen(root) + 1) {
        if (!walkableDrive(GetDriveTypeA(root), walk.settings.scanMappedDrives)) continue;
        char folder[4] = {root[0], ':', '\0', '\0'};
        walkFolder(walk, folder);
    }
}

}  // namespace

void scanFolder(RunState& run, const WalkSettings& settings, const char* folderPath) {
    Walk walk(run, settings, nullptr);
    walkFolder(walk, folderPath);
}

void scanDrives(RunState& run, const WalkSettings& settings) {
    OnAccessControl onAccess;
    onAccess.load();
    onAccess.pause(run.actions);
    std::unique_ptr<EngineAdapter> engine;
    if (profile().useScanningEngine) {
        // Without memory for the adapter the walk goes on without the engine.
        engine.reset(new (std::nothrow) EngineAdapter);
        if (engine) engine->loadEngine(0, 0, 0);
    }
    // An engine that could not be set up changes nothing about the walk; one
    // that faulted while it started is logged as a later fault would be.
    {
        bool engineTried = engine && (engine->isOn() || engine->faulted());
        Walk walk(run, settings, engineTried ? engine.get() : nullptr);
        if (walk.engine) engineFaulted(walk);
        if (profile().scanOnlyPath)
            walkFolder(walk, profile().scanOnlyPath);
        else
            walkDrives(walk);
    }
    // Destroying the adapter closes the engine, unloads it and removes its folder.
    engine.reset();
    onAccess.resume(run.actions);
    onAccess.unload();
}
