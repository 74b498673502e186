#include "app/RestoreRun.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/LogPath.h"
#include "app/RestoreItem.h"
#include "platform/ComputerName.h"
#include "platform/PlatformInfo.h"
#include "platform/Privileges.h"
#include "platform/SecretText.h"
#include "profile/ActiveProfile.h"
#include "run/MachineSecret.h"
#include "run/QuarantineFolder.h"
#include "run/RunState.h"

namespace {

// A restore writes system files and HKEY_LOCAL_MACHINE: on NT it needs an
// enabled Administrators group, whatever the profile says of removal runs.
bool mayRestore(RunState& run) {
    if (!platformInfo.isNT) return true;
    run.setStatus("verifying privileges");
    DWORD isAdmin = 0;
    checkAdministrator(&isAdmin);
    if (isAdmin) return true;
    run.log.report("You do not have Administrator rights to run the tool.");
    run.log.report("Please contact your Network Administrator for more information.");
    return false;
}

// The manifest's entries /ITEM= selects (all when it names none).
std::vector<ManifestEntry> selected(const ManifestReading& manifest, const std::string& item) {
    std::vector<ManifestEntry> entries;
    for (const ManifestEntry& entry : manifest.entries)
        if (item.empty() || _stricmp(entry.fileName.c_str(), item.c_str()) == 0)
            entries.push_back(entry);
    return entries;
}

static_assert(kMachineSecretSize == kItemKeySize, "items are tagged under the machine's secret");

struct SecretKey {
    SecretKey() = default;
    ~SecretKey() { wipeSecret(bytes, sizeof bytes); }
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    uint8_t bytes[kItemKeySize] = {};
};

void refuse(RunState& run, RestoreTally& tally, const char* format, const std::string& fileName) {
    run.log.message(format, fileName.c_str());
    ++tally.refused;
}

// Each entry's item checked against this machine, then put back.
void restoreEntries(RunState& run, RunHost& host, const QuarantineFolder& folder,
                    const std::vector<ManifestEntry>& entries, const uint8_t (&key)[kItemKeySize],
                    RestoreTally& tally) {
    const std::string computer = computerName();
    for (const ManifestEntry& entry : entries) {
        host.keepResponsive();
        if (run.counters.scanCancelled) return;
        run.setStatus(entry.origin.c_str());
        std::vector<uint8_t> bytes;
        if (!folder.readItem(entry.fileName, bytes)) {
            refuse(run, tally, "Restore: the item %s was refused: it could not be read.",
                   entry.fileName);
            continue;
        }
        QuarantineItem item;
        switch (decodeItem(bytes.data(), bytes.size(), key, computer, item)) {
            case ItemCheck::Good:
                restoreItem(run, entry.fileName, item, tally);
                break;
            case ItemCheck::Damaged:
                refuse(run, tally, "Restore: the item %s was refused: it is damaged.",
                       entry.fileName);
                break;
            case ItemCheck::OtherComputer:
                refuse(run, tally,
                       "Restore: the item %s was refused: it was made on another computer.",
                       entry.fileName);
                break;
            case ItemCheck::NotAuthentic:
                refuse(run, tally,
                       "Restore: the item %s was refused: it was not made by the tool on this "
                       "computer.",
                       entry.fileName);
                break;
        }
    }
}

// From the folder to the last item; false when the quarantine could not be read.
bool restoreQuarantine(RunState& run, RunHost& host, const RemovalRequest& request,
                       RestoreTally& tally) {
    const std::string path = expandedPath(request.restoreFolder);
    QuarantineFolder folder;
    ManifestReading manifest;
    if (path.empty() || !folder.openExisting(path) || !(manifest = folder.readManifest()).read) {
        run.log.report("Restore: the quarantine \"%s\" could not be read.",
                       path.empty() ? request.restoreFolder.c_str() : path.c_str());
        return false;
    }
    run.log.message("Restore: the quarantine \"%s\" is read.", path.c_str());
    const std::vector<ManifestEntry> entries = selected(manifest, request.restoreItem);
    if (entries.empty() && !request.restoreItem.empty()) {
        run.log.message("Restore: the item %s is not in the quarantine.",
                        request.restoreItem.c_str());
        ++tally.refused;
        return true;
    }
    SecretKey secret;
    if (!readMachineSecret(secret.bytes)) {
        run.log.message(
            "Restore: this computer has no quarantine secret: no item can be proven to be its "
            "own.");
        tally.refused += static_cast<uint32_t>(entries.size());
        return true;
    }
    restoreEntries(run, host, folder, entries, secret.bytes, tally);
    return true;
}

}  // namespace

RunEnding runRestore(RemovalRequest& request, RunHost& host) {
    RunEnding ending;
    ending.restore.run = true;
    RunState run(&host);
    HostedRun hosted(host, run);

    run.setStatus("creating log file");
    run.log.open(profile().logFileName);
    run.setStatus("identifying platforms");
    identifyPlatform();

    UINT icon = MB_ICONWARNING;
    if (!mayRestore(run)) {
        ending.rightsMissing = true;
    } else if (!restoreQuarantine(run, host, request, ending.restore)) {
        ending.restore.unreadable = true;
    } else {
        const RestoreTally& tally = ending.restore;
        run.setStatus("Procedure completed.");
        run.log.report("Restore: %u item(s) put back, %u already in place, %u refused.",
                       static_cast<unsigned>(tally.putBack),
                       static_cast<unsigned>(tally.alreadyInPlace),
                       static_cast<unsigned>(tally.refused));
        if (tally.refused == 0 && !run.counters.scanCancelled) icon = MB_ICONINFORMATION;
    }
    if (request.silent)
        run.log.message("The tool was executed in silent mode.");
    else
        host.showReport(run.log.reportText().c_str(), MB_OK | icon);
    ending.reported = true;
    run.log.close();
    ending.counters = run.counters;
    return ending;
}
