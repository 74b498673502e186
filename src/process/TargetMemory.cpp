#include "process/TargetMemory.h"

#include <cstdlib>
#include <cstring>

#include "platform/LazyCalls.h"

namespace {

constexpr uint32_t kMinimumText = 260;
constexpr uint32_t kEnvironmentBlockSize = 472;
constexpr uint32_t kLoaderDataSize = 24;
constexpr uint32_t kMemoryOrderHead = 20;
constexpr uint32_t kLinkInEntry = 8;

uint32_t dword(const uint8_t* bytes, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

}  // namespace

TextBuffer::~TextBuffer() { std::free(text_); }

bool TextBuffer::reserve(uint32_t wanted) {
    if (wanted < kMinimumText) wanted = kMinimumText;
    if (wanted > 0xFFFF) wanted = 0xFFFF;
    if (text_ && capacity_ >= wanted) return true;
    char* bigger = static_cast<char*>(std::realloc(text_, wanted));
    if (!bigger) {
        std::free(text_);
        text_ = nullptr;
        capacity_ = 0;
        return false;
    }
    text_ = bigger;
    capacity_ = static_cast<uint16_t>(wanted);
    return true;
}

void convertWideText(const wchar_t* text, uint32_t units, TextBuffer& out) {
    wchar_t* bounded = static_cast<wchar_t*>(std::calloc(units + 1, sizeof(wchar_t)));
    if (!bounded) {
        out.text()[0] = '\0';
        return;
    }
    std::memcpy(bounded, text, units * sizeof(wchar_t));
    size_t written = std::wcstombs(out.text(), bounded, out.capacity() - 1u);
    if (written == static_cast<size_t>(-1)) written = 0;
    out.text()[written] = '\0';
    std::free(bounded);
}

NtHandle openTargetProcess(uint32_t processId) {
    NtObjectAttributes attributes = {};
    attributes.length = sizeof(attributes);
    NtClientId client = {reinterpret_cast<HANDLE>(processId), nullptr};
    HANDLE process = nullptr;
    if (ntdll::NtOpenProcess(&process, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, &attributes,
                             &client) != 0)
        return NtHandle();
    return NtHandle(process);
}

bool readTarget(HANDLE process, uint32_t address, void* into, uint32_t size) {
    SIZE_T read = 0;
    return ntdll::NtReadVirtualMemory(process, reinterpret_cast<void*>(address), into, size,
                                      &read) == 0;
}

bool readTargetText(HANDLE process, const CountedText& text, TextBuffer& out) {
    if (!out.reserve(text.bufferSize)) return false;
    uint32_t size = out.capacity();
    wchar_t* wide = static_cast<wchar_t*>(std::calloc(size / 2 + 1, sizeof(wchar_t)));
    if (!wide) return false;
    bool read = readTarget(process, text.buffer, wide, text.bufferSize);
    if (read) convertWideText(wide, text.bufferSize / 2, out);
    std::free(wide);
    return read;
}

bool findTargetLoader(HANDLE process, TargetLoader* loader) {
    NtProcessBasicInformation basic = {};
    if (ntdll::NtQueryInformationProcess(process, 0, &basic, sizeof(basic), nullptr) < 0 ||
        basic.environmentBlock == 0)
        return false;
    uint8_t environment[kEnvironmentBlockSize];
    if (!readTarget(process, basic.environmentBlock, environment, sizeof(environment)))
        return false;
    uint32_t loaderData = dword(environment, 12);
    if (loaderData == 0) return false;
    uint8_t data[kLoaderDataSize];
    if (!readTarget(process, loaderData, data, sizeof(data))) return false;
    loader->imageBase = dword(environment, 8);
    loader->firstLink = dword(data, kMemoryOrderHead);
    return loader->firstLink != 0 && loader->firstLink != loaderData + kMemoryOrderHead;
}

bool readLoaderEntry(HANDLE process, uint32_t link, LoaderEntry* entry) {
    return readTarget(process, link - kLinkInEntry, entry, sizeof(*entry));
}

LoaderWalk::LoaderWalk(HANDLE process, const TargetLoader& loader)
    : process_(process),
      firstLink_(loader.firstLink),
      link_(loader.firstLink),
      savedLink_(loader.firstLink) {}

bool LoaderWalk::next(LoaderEntry* entry) {
    if (link_ == 0 || (steps_ != 0 && link_ == firstLink_) || endless_) return false;
    if (steps_ != 0) {
        // Brent: compare with one saved link, saved afresh after spans that double.
        if (link_ == savedLink_ || steps_ >= kMaxLoaderEntries) {
            endless_ = true;
            return false;
        }
        if (++sinceSaved_ == span_) {
            savedLink_ = link_;
            span_ *= 2;
            sinceSaved_ = 0;
        }
    }
    if (!readLoaderEntry(process_, link_, entry)) return false;
    ++steps_;
    link_ = entry->memoryOrderForward;
    return true;
}
