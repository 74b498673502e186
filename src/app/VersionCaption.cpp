#include "app/VersionCaption.h"

#include <windows.h>

#include <cstdio>
#include <memory>

std::string versionCaption() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return std::string();
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (!block || !GetFileVersionInfoA(path, 0, size, block.get())) return std::string();

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.get(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation))
        return std::string();

    char query[64];
    char* productName = nullptr;
    char* productVersion = nullptr;
    snprintf(query, sizeof(query), "\\StringFileInfo\\%04x%04x\\ProductName", translation->language,
             translation->codePage);
    if (!VerQueryValueA(block.get(), query, reinterpret_cast<void**>(&productName), &length))
        return std::string();
    snprintf(query, sizeof(query), "\\StringFileInfo\\%04x%04x\\ProductVersion",
             translation->language, translation->codePage);
    if (!VerQueryValueA(block.get(), query, reinterpret_cast<void**>(&productVersion), &length))
        return std::string();
    return std::string(productName) + " " + productVersion;
}
