#include "app/RestoreItem.h"

#include "files/FileRestore.h"
#include "registry/RegistryRestore.h"
#include "run/QuarantineItem.h"
#include "run/RunState.h"

namespace {

void restoreFileItem(RunState& run, const std::string& fileName, const QuarantineItem& item,
                     RestoreTally& tally) {
    const char* path = item.origin.c_str();
    switch (restoreFile(run.actions, item)) {
        case FileRestore::PutBack:
            run.log.message("Restore: the file \"%s\" was put back.", path);
            ++tally.putBack;
            return;
        case FileRestore::PutBackAndCancelled:
            run.log.message(
                "Restore: the file \"%s\" was put back and its deletion at the next restart "
                "cancelled.",
                path);
            ++tally.putBack;
            return;
        case FileRestore::AlreadyInPlace:
            run.log.message("Restore: the file \"%s\" is already in place.", path);
            ++tally.alreadyInPlace;
            return;
        case FileRestore::OtherFileThere:
            run.log.message("Restore: the file \"%s\" was not put back: another file is there now.",
                            path);
            break;
        case FileRestore::NotCancelled:
            run.log.message(
                "Restore: the item %s was refused: its deletion at the next restart could not be "
                "cancelled.",
                fileName.c_str());
            break;
        case FileRestore::NotWritten:
            run.log.message("Restore: the item %s was refused: it could not be written.",
                            fileName.c_str());
            break;
    }
    ++tally.refused;
}

void restoreRegistryItem(RunState& run, const std::string& fileName, const QuarantineItem& item,
                         RestoreTally& tally) {
    const bool value = item.kind == ItemKind::RegistryValue;
    // As the removal's lines name it.
    const char* shownName = item.name.empty() ? "(Default)" : item.name.c_str();
    switch (value ? restoreRegistryValue(run.actions, item)
                  : restoreRegistryKey(run.actions, item)) {
        case RegistryRestore::PutBack:
            if (value)
                run.log.message(
                    "Restore: the registry value \"%s\" in the key \"%s\" was put back.", shownName,
                    item.origin.c_str());
            else
                run.log.message("Restore: the registry key \"%s\" was put back.",
                                item.origin.c_str());
            ++tally.putBack;
            return;
        case RegistryRestore::AlreadyInPlace:
            run.log.message(
                "Restore: the registry value \"%s\" in the key \"%s\" is already in place.",
                shownName, item.origin.c_str());
            ++tally.alreadyInPlace;
            return;
        case RegistryRestore::Failed:
            run.log.message("Restore: the item %s was refused: it could not be written.",
                            fileName.c_str());
            ++tally.refused;
            return;
    }
}

}  // namespace

void restoreItem(RunState& run, const std::string& fileName, const QuarantineItem& item,
                 RestoreTally& tally) {
    switch (item.kind) {
        case ItemKind::File:
            restoreFileItem(run, fileName, item, tally);
            return;
        case ItemKind::RegistryValue:
        case ItemKind::RegistryKey:
            restoreRegistryItem(run, fileName, item, tally);
            return;
        case ItemKind::Process:
        case ItemKind::Service:
            run.log.message(
                "Restore: the item %s records the process or service \"%s\", which cannot be "
                "restored.",
                fileName.c_str(), item.origin.c_str());
            return;
        case ItemKind::Share:
        case ItemKind::GuestAccount:
            run.log.message(
                "Restore: the item %s records the share or account \"%s\", which cannot be "
                "restored.",
                fileName.c_str(), item.origin.c_str());
            return;
    }
}
