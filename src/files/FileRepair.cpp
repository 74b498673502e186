#include "files/FileRepair.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "files/FileDeletion.h"
#include "files/FileReplacement.h"
#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"
#include "run/RunState.h"

namespace {

constexpr int kMaxRepairCalls = 1000;

const DeletionLines kUnrepairableLines = {
    "The file \"%s\" has been deleted since it cannot be repaired.",
    "The file \"%s\" is infected. This file will be deleted by rebooting your system.",
    "The tool could neither repair nor delete the file \"%s\".",
};

// The repaired copy is written under a name of its own in the temporary folder
// (the system makes it unique), so that a copy kept after a failed replacement is
// never overwritten by the next repair, nor is any other program's file.
bool makeTemporaryFile(char (&path)[MAX_PATH]) {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    return length != 0 && length < sizeof folder && GetTempFileNameA(folder, "rpd", 0, path);
}

// Writes the file without the region [cutStart, cutEnd), with the replacement in its place.
bool writeRepairedCopy(RunState& run, const char* temporary, const uint8_t* bytes, uint32_t size,
                       uint32_t cutStart, uint32_t cutEnd, const FileRepair& record) {
    UniqueFile copy(CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy) {
        // The name was taken by creating an empty file: it goes too.
        run.actions.deleteFile(temporary);
        return false;
    }
    MachineActions& actions = run.actions;
    bool written = actions.writeFile(copy.get(), bytes, cutStart) &&
                   actions.writeFile(copy.get(), record.replacement, record.replacementLength) &&
                   actions.writeFile(copy.get(), bytes + cutEnd, size - cutEnd);
    if (!written) {
        // Closed first: an open file could only be scheduled for deletion.
        copy.reset();
        deleteWithRebootFallback(run, temporary);
        return false;
    }
    actions.cutFile(copy.get());
    return true;
}

// A record with a suffix applies only to paths that end in it, ignoring case.
bool suffixFits(const FileRepair& record, const char* path, size_t pathLength) {
    if (!record.suffix) return true;
    size_t suffixLength = std::strlen(record.suffix);
    return pathLength >= suffixLength &&
           lstrcmpiA(path + pathLength - suffixLength, record.suffix) == 0;
}

// Where the record's region lies in the file's bytes; false when its start
// pattern, or its end pattern after it, is missing.
bool findRegion(const uint8_t* bytes, uint32_t size, const FileRepair& record,
                const uint8_t*& start, const uint8_t*& end) {
    if (size < record.startLength) return false;
    start = findPattern(bytes, record.startPattern, size, record.startLength);
    if (!start) return false;
    end = start + record.startLength;
    if (record.endLength == 0) return true;
    const uint8_t* endMatch = findPattern(
        end, record.endPattern, static_cast<uint32_t>(bytes + size - end), record.endLength);
    if (!endMatch) return false;
    end = endMatch + record.endLength;
    return true;
}

// True when the record finds its region in the file, read without being changed.
bool recordFinds(const char* path, const FileRepair& record) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size == 0) return false;
    UniqueHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return false;
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return false;
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    return findRegion(static_cast<const uint8_t*>(view.get()), size, record, start, end);
}

}  // namespace

RepairOutcome repairOccurrence(RunState& run, const char* path, uint8_t index) {
    const FileRepair& record = profile().fileRepairs[index];
    char temporary[MAX_PATH];
    {
        UniqueFile file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return RepairOutcome::NotApplicable;
        DWORD size = GetFileSize(file.get(), nullptr);
        if (size == INVALID_FILE_SIZE || size < record.startLength)
            return RepairOutcome::NotApplicable;
        UniqueHandle mapping(
            CreateFileMappingA(file.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
        if (!mapping) return RepairOutcome::NotApplicable;
        UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view) return RepairOutcome::NotApplicable;
        const uint8_t* bytes = static_cast<const uint8_t*>(view.get());

        const uint8_t* start = nullptr;
        const uint8_t* end = nullptr;
        if (!findRegion(bytes, size, record, start, end)) return RepairOutcome::NotApplicable;
        if (!makeTemporaryFile(temporary)) return RepairOutcome::Failed;
        if (!writeRepairedCopy(run, temporary, bytes, size, static_cast<uint32_t>(start - bytes),
                               static_cast<uint32_t>(end - bytes), record))
            return RepairOutcome::Failed;
    }

    // The repaired copy replaces the file so that one complete file, the
    // infected or the repaired one, is there at every moment: it is copied into
    // the file's folder and takes its place (MachineActions::replaceFile).
    char folder[MAX_PATH];
    char fresh[MAX_PATH];
    if (folderOf(path, folder) && copyIntoFolder(run.actions, temporary, folder, fresh)) {
        char aside[MAX_PATH];
        if (run.actions.replaceFile(folder, path, fresh, aside)) {
            if (aside[0] != '\0') deleteWithRebootFallback(run, aside);
            deleteWithRebootFallback(run, temporary);
            return RepairOutcome::Repaired;
        }
        run.actions.deleteFile(fresh);
    }
    run.log.message("The repaired copy of the file \"%s\" was kept as \"%s\".", path, temporary);
    return RepairOutcome::Failed;
}

RepairOutcome repairBySignature(RunState& run, const char* path) {
    const FileRepair* records = profile().fileRepairs;
    if (!records || records[0].startLength == 0) return RepairOutcome::NotApplicable;
    size_t pathLength = std::strlen(path);
    bool kept = false;
    for (int index = 0; index < 256 && records[index].startLength != 0; ++index) {
        const FileRepair& record = records[index];
        if (!suffixFits(record, path, pathLength)) continue;
        // The original is kept once, before the first record that applies changes it.
        if (run.quarantine.on() && !kept) {
            if (!recordFinds(path, record)) continue;
            if (!keepBeforeChange(run, path)) return RepairOutcome::Failed;
            kept = true;
        }
        int calls = 0;
        RepairOutcome result;
        do {
            result = repairOccurrence(run, path, static_cast<uint8_t>(index));
            ++calls;
        } while (result == RepairOutcome::Repaired && calls < kMaxRepairCalls);

        if (calls == kMaxRepairCalls || result == RepairOutcome::Failed) {
            // The file may be gone already (another program took it, or a
            // replacement could not put it back).
            DeletionOutcome deleted = GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
                                              GetLastError() == ERROR_FILE_NOT_FOUND
                                          ? DeletionOutcome::Deleted
                                          : deleteWithRebootFallback(run, path);
            recordDeletion(run, deleted, kUnrepairableLines, path);
            return RepairOutcome::Failed;
        }
        if (calls > 1) {
            run.log.message("The tool has repaired the file \"%s\".", path);
            ++run.counters.filesRepaired;
            return RepairOutcome::Repaired;
        }
    }
    return RepairOutcome::NotApplicable;
}

bool repairWouldApply(const char* path) {
    const FileRepair* records = profile().fileRepairs;
    if (!records) return false;
    size_t pathLength = std::strlen(path);
    for (int index = 0; index < 256 && records[index].startLength != 0; ++index) {
        if (suffixFits(records[index], path, pathLength) && recordFinds(path, records[index]))
            return true;
    }
    return false;
}

bool repairMayApply(const char* path, uint64_t size) {
    const FileRepair* records = profile().fileRepairs;
    if (!records) return false;
    size_t pathLength = std::strlen(path);
    for (int index = 0; index < 256 && records[index].startLength != 0; ++index) {
        if (records[index].startLength <= size && suffixFits(records[index], path, pathLength))
            return true;
    }
    return false;
}
