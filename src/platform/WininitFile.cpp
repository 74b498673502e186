#include "platform/WininitFile.h"

#include <cstdio>

#include "platform/WholeFile.h"

namespace {

// Leaves room for "\WININIT.INI" within MAX_PATH.
constexpr UINT kMaxWindowsFolder = 247;

}  // namespace

WininitRead readWininit(WininitFile& file, std::string& text) {
    text.clear();
    UINT length = GetWindowsDirectoryA(file.folder, sizeof file.folder);
    if (length == 0 || length > kMaxWindowsFolder) return WininitRead::Failed;
    snprintf(file.path, sizeof file.path, "%s\\WININIT.INI", file.folder);
    // All null, the call writes no entry: it only flushes the cached copy.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.path);
    if (readWholeFile(file.path, text)) return WininitRead::Read;
    text.clear();
    return GetLastError() == ERROR_FILE_NOT_FOUND ? WininitRead::Missing : WininitRead::Failed;
}
