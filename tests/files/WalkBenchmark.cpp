// Not a test: builds a tree of files in the lab and compares the walk's speed
// with a minimal walker that only lists, opens and reads the three signature
// windows of each file. Usage: walk_benchmark.exe [files]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/DriveWalk.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "run/RunState.h"

namespace {

const char kRoot[] = "C:\\lab\\bench";
constexpr int kFilesPerFolder = 100;

void buildTree(int files) {
    CreateDirectoryA(kRoot, nullptr);
    std::string content(70000, 'b');
    for (int i = 0; i < files; ++i) {
        char folder[64];
        snprintf(folder, sizeof folder, "%s\\d%03d", kRoot, i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0) CreateDirectoryA(folder, nullptr);
        char path[96];
        snprintf(path, sizeof path, "%s\\f%03d.bin", folder, i % kFilesPerFolder);
        UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    i % 10 == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        DWORD written = 0;
        // Sizes spread over the three signature thresholds.
        WriteFile(file.get(), content.data(), static_cast<DWORD>(600 + (i * 7919) % 69000),
                  &written, nullptr);
    }
}

unsigned minimalWalk(const std::string& folder) {
    unsigned count = 0;
    WIN32_FIND_DATAA entry;
    UniqueFind listing(FindFirstFileA((folder + "\\*.*").c_str(), &entry));
    if (!listing) return 0;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            count += minimalWalk(path);
            continue;
        }
        ++count;
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) continue;
        char window[512];
        DWORD read = 0;
        for (LONG offset : {1L, 27072L, 61376L}) {
            SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN);
            ReadFile(file.get(), window, sizeof window, &read, nullptr);
        }
    } while (FindNextFileA(listing.get(), &entry));
    return count;
}

double seconds(LARGE_INTEGER start, LARGE_INTEGER end, LARGE_INTEGER frequency) {
    return static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 50000;
    identifyPlatform();
    LARGE_INTEGER frequency, t0, t1, t2, t3;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    buildTree(files);
    QueryPerformanceCounter(&t1);
    std::printf("built %d files in %.1f s\n", files, seconds(t0, t1, frequency));
    unsigned listed = minimalWalk(kRoot);
    QueryPerformanceCounter(&t2);
    scanFolder(WalkSettings{0, nullptr, 0, nullptr}, kRoot);
    QueryPerformanceCounter(&t3);
    double minimal = listed / seconds(t1, t2, frequency);
    double walk = runCounters.filesScanned / seconds(t2, t3, frequency);
    std::printf("minimal walker: %u files, %.0f files/s\n", listed, minimal);
    std::printf("walk:           %u files, %.0f files/s\n", runCounters.filesScanned, walk);
    std::printf("walk cost / minimal cost: %.2f\n", minimal / walk);
    return 0;
}
