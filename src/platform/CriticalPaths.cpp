#include "platform/CriticalPaths.h"

#include <windows.h>

#include <cstring>

#include "platform/EntryLookup.h"
#include "platform/UniqueHandle.h"

namespace {

using GetLongPathNameFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);

std::string folded(std::string text) {
    if (!text.empty()) CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool startsWithFolded(const std::string& text, const char* prefix) {
    size_t length = std::strlen(prefix);
    return text.size() >= length && folded(text.substr(0, length)) == folded(prefix);
}

std::string windowsFolder() {
    char folder[MAX_PATH + 1] = {};
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

std::string systemFolder() {
    char folder[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

// A folder as the comparison needs it: long form, folded, without a final backslash.
std::string comparableFolder(const std::string& folder) {
    std::string longForm;
    std::string chosen = expandLongPath(folder.c_str(), longForm) ? longForm : folder;
    while (!chosen.empty() && chosen.back() == '\\') chosen.pop_back();
    return folded(chosen);
}

// The kernel starts its first processes by paths of its own forms.
std::string win32Form(const char* path) {
    std::string text(path);
    if (startsWithFolded(text, "\\??\\") || startsWithFolded(text, "\\\\?\\"))
        return text.substr(4);
    if (startsWithFolded(text, "\\SystemRoot\\")) return windowsFolder() + text.substr(11);
    return text;
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

const CriticalName* listed(const char* name, CriticalNameList list) {
    for (size_t i = 0; i < list.count; ++i)
        if (lstrcmpiA(list.names[i].name, name) == 0) return &list.names[i];
    return nullptr;
}

}  // namespace

bool expandLongPathByListing(const char* path, std::string& longPath) {
    size_t length = std::strlen(path);
    if (length < 3 || path[1] != ':' || path[2] != '\\') return false;
    std::string result(path, 3);
    const char* at = path + 3;
    while (*at) {
        const char* end = std::strchr(at, '\\');
        size_t part = end ? static_cast<size_t>(end - at) : std::strlen(at);
        std::string component(at, part);
        if (part == 0 || component.find_first_of("*?") != std::string::npos) return false;
        if (component == "." || component == "..") return false;
        WIN32_FIND_DATAA found;
        UniqueFind search(FindFirstFileA((result + component).c_str(), &found));
        if (!search) return false;
        result += found.cFileName;
        if (!end) break;
        result += '\\';
        at = end + 1;
    }
    longPath = result;
    return true;
}

bool expandLongPath(const char* path, std::string& longPath) {
    GetLongPathNameFn getLongPathName = nullptr;
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (!kernel || !lookUp(kernel, "GetLongPathNameA", getLongPathName))
        return expandLongPathByListing(path, longPath);
    char buffer[MAX_PATH + 1] = {};
    DWORD length = getLongPathName(path, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return false;
    longPath.assign(buffer, length);
    return true;
}

ListedPath findListedPath(const char* path, const char* name, CriticalNameList list) {
    if (!path) return listed(name, list) ? ListedPath::NameOnly : ListedPath::No;
    std::string given = win32Form(path);
    std::string longForm;
    if (!expandLongPath(given.c_str(), longForm))
        return listed(baseName(given.c_str()), list) ? ListedPath::NameOnly : ListedPath::No;
    const char* fileName = baseName(longForm.c_str());
    const CriticalName* entry = listed(fileName, list);
    if (!entry) return ListedPath::No;
    std::string folder = longForm.substr(0, static_cast<size_t>(fileName - longForm.c_str()));
    std::string expected =
        entry->folder == CriticalFolder::System ? systemFolder() : windowsFolder();
    if (expected.empty()) return ListedPath::NameOnly;
    return comparableFolder(folder) == comparableFolder(expected) ? ListedPath::Yes
                                                                  : ListedPath::No;
}
