#include "support/LabFiles.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"

std::string labBinFolder() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

std::string labProgram(const char* fileName) { return labBinFolder() + "\\" + fileName; }

TempFolder::TempFolder() {
    static int counter = 0;
    CreateDirectoryA("C:\\lab", nullptr);
    CreateDirectoryA("C:\\lab\\tmp", nullptr);
    char name[64];
    snprintf(name, sizeof(name), "C:\\lab\\tmp\\t%lu-%d", GetCurrentProcessId(), ++counter);
    path_ = name;
    removeTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { removeTree(path_); }

void removeTree(const std::string& path) {
    WIN32_FIND_DATAA entry;
    UniqueFind find(FindFirstFileA((path + "\\*.*").c_str(), &entry));
    if (find) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = path + "\\" + name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(find.get(), &entry));
    }
    find.reset();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

bool writeFile(const std::string& path, const std::string& bytes) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

std::string readFile(const std::string& path) {
    // Sharing deletion too: a file another program has just renamed into place
    // may still be open in that program for the rename (with delete access).
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::string();
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> readLines(const std::string& path) {
    std::string text = readFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string windowsFolder() {
    char folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

std::string windowsFile(const std::string& name) { return windowsFolder() + "\\" + name; }

std::string systemFolder() {
    char folder[MAX_PATH + 1] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

std::string systemFile(const std::string& name) { return systemFolder() + "\\" + name; }

const char* unshippedCriticalName() { return platformInfo.isNT ? "winlogon.exe" : "MSGSRV32.EXE"; }

PlantedFile::PlantedFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
    EXPECT_TRUE(writeFile(path_, bytes)) << path_;
}

PlantedFile::~PlantedFile() {
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
}

FolderInTheWay::FolderInTheWay(const std::string& path)
    : path_(path), hadFile_(fileExists(path)), saved_(hadFile_ ? readFile(path) : std::string()) {
    if (hadFile_) DeleteFileA(path_.c_str());
    made_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
}

FolderInTheWay::~FolderInTheWay() {
    if (made_) RemoveDirectoryA(path_.c_str());
    if (hadFile_) writeFile(path_, saved_);
}

std::string shortPath(const std::string& path) {
    char shortForm[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path.c_str(), shortForm, sizeof shortForm);
    return length != 0 && length < sizeof shortForm ? shortForm : "";
}
