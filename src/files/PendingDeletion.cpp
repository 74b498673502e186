#include "files/PendingDeletion.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/FileReplacement.h"
#include "files/PendingRenames.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "platform/WininitFile.h"
#include "platform/WininitText.h"
#include "run/MachineActions.h"

namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";

// The copies a taken-back replacement would have moved into place; one that
// cannot go now is only a stray file, which no longer touches the path.
void deleteSources(MachineActions& actions, const std::vector<std::string>& sources) {
    for (const std::string& source : sources) actions.deleteFile(source.c_str());
}

PendingCancel cancelOnNT(MachineActions& actions, const char* path) {
    UniqueKey key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
    if (status != ERROR_SUCCESS) return PendingCancel::Failed;
    DWORD type = 0, size = 0;
    status = RegQueryValueExA(key.get(), kPendingValue, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return PendingCancel::NotPending;
    if (status != ERROR_SUCCESS || type != REG_MULTI_SZ) return PendingCancel::Failed;
    std::string data(size, '\0');
    if (size != 0 && RegQueryValueExA(key.get(), kPendingValue, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
        return PendingCancel::Failed;
    data.resize(size);
    std::vector<std::string> sources;
    const bool deletion = cancelPendingDeletionIn(data, path);
    if (!cancelPendingReplacementIn(data, path, sources) && !deletion)
        return PendingCancel::NotPending;
    // The list is only the pairs left: with none, the value goes.
    status = data.size() <= 1 ? actions.deleteValue(key.get(), kPendingValue)
                              : actions.setValue(key.get(), kPendingValue, REG_MULTI_SZ,
                                                 reinterpret_cast<const BYTE*>(data.data()),
                                                 static_cast<DWORD>(data.size()));
    if (status != ERROR_SUCCESS) return PendingCancel::Failed;
    deleteSources(actions, sources);
    return PendingCancel::Cancelled;
}

// The short form of the path, or of its folder followed by its own name when
// the file is not there (its line names it as it was when scheduled).
std::string shortFormOf(const char* path) {
    char shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (length != 0 && length < sizeof shortPath) return shortPath;
    char folder[MAX_PATH];
    if (!folderOf(path, folder)) return std::string();
    length = GetShortPathNameA(folder, shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath) return std::string();
    std::string form = shortPath;
    if (form.back() != '\\') form += '\\';
    return form + (std::strrchr(path, '\\') + 1);
}

// True when the text asks Windows for nothing: blank lines and empty [rename]
// headers only, as the tool's own scheduling leaves it once cancelled.
bool asksNothing(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && _stricmp(line.c_str(), "[rename]") != 0) return false;
        start = end + 1;
    }
    return true;
}

// WININIT.INI also holds other programs' pending renames: it is edited, and
// replaced so that it is complete at every moment, as its scheduling does; a
// file left asking for nothing goes.
PendingCancel cancelOn9x(MachineActions& actions, const char* path) {
    WininitFile ini;
    std::string text;
    switch (readWininit(ini, text)) {
        case WininitRead::Missing:
            return PendingCancel::NotPending;
        case WininitRead::Failed:
            return PendingCancel::Failed;
        case WininitRead::Read:
            break;
    }
    std::vector<std::string> sources;
    bool removed = cancelDeletionIn(text, path);
    if (cancelReplacementIn(text, path, sources)) removed = true;
    const std::string shortForm = shortFormOf(path);
    if (!shortForm.empty() && cancelDeletionIn(text, shortForm)) removed = true;
    if (!shortForm.empty() && cancelReplacementIn(text, shortForm, sources)) removed = true;
    if (!removed) return PendingCancel::NotPending;
    const bool written = asksNothing(text) ? actions.deleteFile(ini.path)
                                           : actions.replaceContent(ini.folder, ini.path, text);
    if (!written) return PendingCancel::Failed;
    deleteSources(actions, sources);
    return PendingCancel::Cancelled;
}

}  // namespace

PendingCancel cancelPendingDeletion(MachineActions& actions, const char* path) {
    return platformInfo.isNT ? cancelOnNT(actions, path) : cancelOn9x(actions, path);
}
