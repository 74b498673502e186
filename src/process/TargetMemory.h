#pragma once
#include <windows.h>

#include <cstdint>

#include "process/LazyHandle.h"

// Reading another process through the native calls.

struct CountedText {
    uint16_t length;
    uint16_t bufferSize;
    uint32_t buffer;
};

// The part of a loader entry the library reads, 72 bytes from (link - 8).
struct LoaderEntry {
    uint32_t loadOrderLinks[2];
    uint32_t memoryOrderForward;
    uint32_t memoryOrderBack;
    uint32_t initOrderLinks[2];
    uint32_t moduleBase;
    uint32_t entryPoint;
    uint32_t imageSize;
    CountedText fullPath;
    CountedText fileName;
    uint8_t rest[20];
};
static_assert(sizeof(LoaderEntry) == 72, "loader entry layout");

// A text buffer whose 16-bit capacity only grows.
class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    // At least `wanted` bytes (and 260 on first allocation); false, with
    // capacity 0, when memory runs out.
    bool reserve(uint32_t wanted);
    char* text() const { return text_; }
    uint16_t capacity() const { return capacity_; }

private:
    char* text_ = nullptr;
    uint16_t capacity_ = 0;
};

// Converts UTF-16 text (up to a zero or `units`) with the run-time library's
// conversion into `out`, bounded by its capacity.
void convertWideText(const wchar_t* text, uint32_t units, TextBuffer& out);

// NtOpenProcess for reading; empty on failure.
NtHandle openTargetProcess(uint32_t processId);
bool readTarget(HANDLE process, uint32_t address, void* into, uint32_t size);
// Reads a counted UTF-16 string of the target and converts it into `out`.
bool readTargetText(HANDLE process, const CountedText& text, TextBuffer& out);

// Where a process keeps its modules: image base and in-memory-order list.
struct TargetLoader {
    uint32_t imageBase;
    uint32_t firstLink;
};
bool findTargetLoader(HANDLE process, TargetLoader* loader);
bool readLoaderEntry(HANDLE process, uint32_t link, LoaderEntry* entry);

// Walks a target's in-memory-order module list from its first entry. The target
// owns the list and can corrupt it into a cycle, so the walk is bounded: it ends
// where an intact list ends (a null link, or the first link again), and calls a
// list that comes back to any other link it passed (recognised by Brent's method,
// without keeping the links) or that runs past kMaxLoaderEntries a list that does
// not end.
class LoaderWalk {
public:
    static constexpr uint32_t kMaxLoaderEntries = 32768;

    LoaderWalk(HANDLE process, const TargetLoader& loader);
    // Reads the next entry, the first one on the first call. False at the end of
    // the list, when a read fails, or when the list does not end (endless()).
    bool next(LoaderEntry* entry);
    bool endless() const { return endless_; }

private:
    HANDLE process_;
    uint32_t firstLink_;
    uint32_t link_;
    uint32_t steps_ = 0;
    uint32_t savedLink_;
    uint32_t sinceSaved_ = 0;
    uint32_t span_ = 1;
    bool endless_ = false;
};
