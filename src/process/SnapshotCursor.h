#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

// The process snapshot library: one cursor interface and four entry
// interfaces that derive from it virtually, so that every list object holds
// exactly one cursor, reached from any of its interfaces. Addresses are in the
// address space of the process an entry describes.

class SnapshotCursor {
public:
    virtual ~SnapshotCursor() = default;  // destroy
    virtual SnapshotCursor* clone() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool isFirst() const = 0;
    virtual bool isLast() const = 0;
    virtual bool next() = 0;
    virtual bool previous() = 0;
    virtual bool first() = 0;
    virtual bool last() = 0;
    virtual uint32_t count() const = 0;

    void destroy() { delete this; }
};

// What a thread's environment block tells about its stack.
struct StackInfo {
    uint32_t stackLimit;
    uint32_t stackPointer;
    uint32_t stackTop;  // stack base - 1: the last byte of the stack
    uint32_t tebAddress;
};

class RegionEntry;
class ModuleEntry;
class ThreadEntry;

class ProcessEntry : public virtual SnapshotCursor {
public:
    virtual uint32_t processId() const = 0;
    virtual uint32_t parentProcessId() const = 0;
    virtual const char* name() = 0;
    virtual const char* imagePath() = 0;
    virtual int32_t basePriority() const = 0;
    virtual uint32_t threadCount() const = 0;
    virtual RegionEntry* memoryRegions() = 0;
    virtual ModuleEntry* modules() = 0;
    virtual ThreadEntry* threads() = 0;
    virtual bool terminate() = 0;
};

class ThreadEntry : public virtual SnapshotCursor {
public:
    virtual uint32_t threadId() const = 0;
    virtual uint32_t processId() const = 0;
    virtual int32_t basePriority() const = 0;
    virtual int32_t priorityDelta() const = 0;
    virtual uint32_t startAddress() = 0;
    virtual uint32_t spareValue() const = 0;
    virtual const StackInfo* stackInfo() = 0;
    virtual bool terminate() = 0;
};

class ModuleEntry : public virtual SnapshotCursor {
public:
    virtual uint32_t processId() const = 0;
    virtual const char* name() = 0;
    virtual const char* path() = 0;
    virtual uint32_t baseAddress() const = 0;
    virtual uint32_t endAddress() const = 0;
    virtual bool seekAddress(uint32_t address) = 0;
    virtual bool seekMainModule() = 0;
    virtual bool isMainModule() const = 0;
};

class RegionEntry : public virtual SnapshotCursor {
public:
    virtual uint32_t processId() const = 0;
    virtual uint32_t access() const = 0;
    virtual uint32_t baseAddress() const = 0;
    virtual uint32_t endAddress() const = 0;
    virtual bool seekAddress(uint32_t address) = 0;
    virtual uint32_t tag() const = 0;
    virtual uint32_t setTag(uint32_t value) = 0;
};

// Ends a list through its cursor's destroy.
struct ListDestroyer {
    void operator()(SnapshotCursor* list) const { list->destroy(); }
};
template <typename Entry>
using OwnedList = std::unique_ptr<Entry, ListDestroyer>;

// A new, non-empty process list on its first record, or null. With nativeOnly
// the Tool Help provider is never tried.
ProcessEntry* createProcessList(bool nativeOnly);

// Switches one privilege of a token; the previous state goes to *wasEnabled.
bool setTokenPrivilege(HANDLE token, const char* privilege, bool enable, bool* wasEnabled);
