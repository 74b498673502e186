// Not a test: grows a tree of files in the lab and compares, at each size, the
// walk's time per file with that of a minimal walker that only lists, opens and
// reads the three signature windows of each file. The walk runs twice per size:
// with the host of silent runs, and with the main dialog as its host (drawn by
// whatever display driver the lab has). After the first size it runs
// remedex.exe silently over drive C: (the tree and a few sparse files of several
// gigabytes) and reports its peak private memory. The ratio is that of the two
// times per file; the median is that of the folders' own ratios.
// Usage: walk_benchmark.exe [--walk-only] [files ...]  (--walk-only: no tool run)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ApplicationHost.h"
#include "app/RemovalDialog.h"
#include "app/RemovalRequest.h"
#include "files/DriveWalk.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"

namespace {

const char kRoot[] = "C:\\lab\\bench";
const char kTree[] = "C:\\lab\\bench\\tree";
constexpr int kFilesPerFolder = 100;
// Only the start of each file holds data; the rest is a hole, so that 200,000
// files fit on the lab's disk. Reads of a hole cost what reads of data cost.
constexpr DWORD kWrittenBytes = 4096;

bool setSize(HANDLE file, uint64_t size) {
    LONG high = static_cast<LONG>(size >> 32);
    if (SetFilePointer(file, static_cast<LONG>(size), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    return SetEndOfFile(file) != 0;
}

// Files `from` to `to` - 1, with sizes spread over the three signature thresholds
// and one in ten read-only.
void growTree(int from, int to) {
    static const std::string content(kWrittenBytes, 'b');
    for (int i = from; i < to; ++i) {
        char folder[64];
        snprintf(folder, sizeof folder, "%s\\d%04d", kTree, i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0) CreateDirectoryA(folder, nullptr);
        char path[96];
        snprintf(path, sizeof path, "%s\\f%03d.bin", folder, i % kFilesPerFolder);
        UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    i % 10 == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        DWORD size = 600 + static_cast<DWORD>((i * 7919) % 69000);
        DWORD written = 0;
        WriteFile(file.get(), content.data(), size < kWrittenBytes ? size : kWrittenBytes, &written,
                  nullptr);
        setSize(file.get(), size);
    }
}

void plantGiants() {
    const std::string folder = std::string(kRoot) + "\\giants";
    CreateDirectoryA(folder.c_str(), nullptr);
    const uint64_t sizes[] = {3000000000ull, 5000000000ull, 8000000000ull};
    for (uint64_t size : sizes) {
        std::string path = folder + "\\" + std::to_string(size / 1000000000ull) + "gb.bin";
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !setSize(file.get(), size))
            std::printf("could not make the sparse file %s\n", path.c_str());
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

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
}

struct Pass {
    double seconds = 0;
    unsigned files = 0;
};

struct Comparison {
    Pass minimal;
    Pass walk;
    double medianRatio = 0;  // of the folders' own ratios
};

// Both walkers take turns folder by folder, each going first in every other
// folder, so that the load of a shared machine and a warmer second visit fall
// on both alike. The median of the folders' ratios is the figure least moved
// by a burst of load during one folder.
Comparison compareWalkers(int folders, RunHost& host) {
    Comparison result;
    std::vector<double> ratios;
    for (int f = 0; f < folders; ++f) {
        RunState run(&host);
        char folder[64];
        snprintf(folder, sizeof folder, "%s\\d%04d", kTree, f);
        Pass minimal, walk;
        for (int turn = 0; turn < 2; ++turn) {
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            if ((turn == 0) == (f % 2 == 0)) {
                minimal.files = minimalWalk(folder);
                minimal.seconds = secondsSince(start);
            } else {
                scanFolder(run, WalkSettings{false, nullptr, false, &host}, folder);
                walk.seconds = secondsSince(start);
                walk.files = run.counters.filesScanned;
            }
        }
        result.minimal.seconds += minimal.seconds;
        result.minimal.files += minimal.files;
        result.walk.seconds += walk.seconds;
        result.walk.files += walk.files;
        ratios.push_back(walk.seconds / minimal.seconds);
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    result.medianRatio = ratios[ratios.size() / 2];
    return result;
}

// Committed private memory of a process, as Windows counts its private bytes.
SIZE_T privateBytes(HANDLE process) {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* at = nullptr;
    while (VirtualQueryEx(process, at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

void printExecutableSize() {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA("C:\\lab\\bin\\remedex.exe", GetFileExInfoStandard, &data))
        std::printf("remedex.exe: %lu bytes\n", static_cast<unsigned long>(data.nFileSizeLow));
}

// The tool's own run over drive C:, its private memory sampled from outside.
void measureToolMemory() {
    char command[] =
        "\"C:\\lab\\bin\\remedex.exe\" /S /NOVULNCHECK /NOSILENTREBOOT /LOG=C:\\lab\\bench.log";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        std::printf("remedex.exe could not be started (%lu)\n", GetLastError());
        return;
    }
    UniqueHandle process(child.hProcess), thread(child.hThread);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    SIZE_T peak = 0, samples = 0;
    while (WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT) {
        SIZE_T now = privateBytes(process.get());
        if (now > peak) peak = now;
        ++samples;
    }
    std::printf("remedex.exe /S over C: took %.0f s; peak private memory %.2f MB (%lu samples)\n",
                secondsSince(start), peak / 1048576.0, static_cast<unsigned long>(samples));
}

void printComparison(const char* hostName, const Comparison& c) {
    if (c.minimal.files != c.walk.files)
        std::printf("the walkers saw %u and %u files\n", c.minimal.files, c.walk.files);
    double minimalPerFile = c.minimal.seconds / c.minimal.files;
    double walkPerFile = c.walk.seconds / c.walk.files;
    std::printf("%8u %8s %12.1f %12.1f %8.2f %8.2f\n", c.walk.files, hostName, minimalPerFile * 1e6,
                walkPerFile * 1e6, walkPerFile / minimalPerFile, c.medianRatio);
    std::fflush(stdout);
}

void runSizes(const std::vector<int>& sizes, bool withTool, RunHost& dialog) {
    ApplicationHost silent;
    std::printf("%8s %8s %12s %12s %8s %8s\n", "files", "host", "minimal us", "walk us", "ratio",
                "median");
    int built = 0;
    for (int files : sizes) {
        growTree(built, files);
        built = files;
        int folders = (files + kFilesPerFolder - 1) / kFilesPerFolder;
        // The emulator's translations and the caches warm up on one folder first.
        compareWalkers(1, silent);
        printComparison("silent", compareWalkers(folders, silent));
        compareWalkers(1, dialog);
        printComparison("dialog", compareWalkers(folders, dialog));
        // Memory does not grow with the tree: once, over the smallest.
        if (withTool && files == sizes.front()) measureToolMemory();
    }
}

// The main dialog, shown, hosts the walks; it closes when they are done.
class BenchmarkDialog : public RemovalDialog {
public:
    BenchmarkDialog(RemovalRequest& request, const std::vector<int>& sizes, bool withTool)
        : RemovalDialog(request), sizes_(sizes), withTool_(withTool) {}

protected:
    static constexpr int kRunSizes = 0x7F00;

    BOOL OnInitDialog() override {
        RemovalDialog::OnInitDialog();
        PostCommand(kRunSizes, BN_CLICKED);
        return TRUE;
    }
    bool OnCommand(int id, int code) override {
        if (id != kRunSizes) return RemovalDialog::OnCommand(id, code);
        runSizes(sizes_, withTool_, *this);
        EndDialog(IDOK);
        return true;
    }

private:
    const std::vector<int>& sizes_;
    bool withTool_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    bool withTool = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--walk-only")
            withTool = false;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {10000, 50000, 200000};
    identifyPlatform();
    printExecutableSize();
    CreateDirectoryA(kRoot, nullptr);
    CreateDirectoryA(kTree, nullptr);
    plantGiants();
    RemovalRequest request = defaultRequest(profile());
    BenchmarkDialog dialog(request, sizes, withTool);
    dialog.DoModal();
    return 0;
}
