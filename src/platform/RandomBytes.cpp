#include "platform/RandomBytes.h"

#include <windows.h>

#include <cstring>

#include "platform/EntryLookup.h"
#include "platform/SecretText.h"
#include "platform/Sha256.h"
#include "platform/UniqueHandle.h"

namespace {

using GenerateRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);

constexpr int kSamplesPerBlock = 128;

void addSample(Sha256& mix) {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    POINT cursor = {};
    GetCursorPos(&cursor);
    const DWORD sample[] = {counter.LowPart,
                            static_cast<DWORD>(counter.HighPart),
                            GetTickCount(),
                            now.dwLowDateTime,
                            now.dwHighDateTime,
                            GetCurrentProcessId(),
                            GetCurrentThreadId(),
                            static_cast<DWORD>(cursor.x),
                            static_cast<DWORD>(cursor.y)};
    mix.add(sample, sizeof sample);
}

}  // namespace

void counterBytes(uint8_t* out, size_t length) {
    MEMORYSTATUS memory = {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    uint8_t pool[kSha256Size] = {};
    for (size_t done = 0; done < length; done += kSha256Size) {
        Sha256 mix;
        mix.add(pool, sizeof pool);
        mix.add(&memory, sizeof memory);
        mix.add(&done, sizeof done);
        for (int i = 0; i < kSamplesPerBlock; ++i) {
            // Where the scheduler lets this thread run again is what varies.
            Sleep(0);
            addSample(mix);
        }
        mix.finish(pool);
        memcpy(out + done, pool, length - done < kSha256Size ? length - done : kSha256Size);
    }
    wipeSecret(pool, sizeof pool);
}

void randomBytes(uint8_t* out, size_t length) {
    UniqueLibrary library(LoadLibraryA("ADVAPI32.DLL"));
    GenerateRandom generate = nullptr;
    if (library && lookUp(library.get(), "SystemFunction036", generate) &&
        generate(out, static_cast<ULONG>(length)))
        return;
    counterBytes(out, length);
}
