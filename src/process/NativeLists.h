#pragma once
#include "process/IndexCursor.h"
#include "process/NativeSnapshots.h"
#include "process/ProcessEntryBase.h"
#include "process/ThreadEntryBase.h"

// The native provider's lists over the system's process information block
// and over loader entries read out of the target processes.

class NativeProcessList : public ProcessEntryBase, public IndexCursor {
public:
    explicit NativeProcessList(NativeProcessData* data);
    SnapshotCursor* clone() const override;

    bool next() override;
    bool previous() override;
    bool first() override;
    bool last() override;

    uint32_t processId() const override { return native::field(record_, native::kProcessId); }
    uint32_t parentProcessId() const override {
        return native::field(record_, native::kParentProcessId);
    }
    const char* name() override;
    const char* imagePath() override;
    int32_t basePriority() const override {
        return static_cast<int32_t>(native::field(record_, native::kBasePriority));
    }
    uint32_t threadCount() const override { return native::field(record_, native::kThreadCount); }
    ModuleEntry* modules() override;
    ThreadEntry* threads() override;

private:
    DataRef<NativeProcessData> data_;
    uint8_t* record_;
    TextBuffer name_;
    int32_t nameIndex_ = -1;
    TextBuffer path_;
    int32_t pathIndex_ = -1;
};

class NativeThreadList : public ThreadEntryBase, public IndexCursor {
public:
    explicit NativeThreadList(NativeThreadData* data);
    SnapshotCursor* clone() const override;

    uint32_t threadId() const override { return field(native::kThreadId); }
    uint32_t processId() const override { return field(native::kThreadProcessId); }
    int32_t basePriority() const override {
        return static_cast<int32_t>(field(native::kThreadBasePriority));
    }
    int32_t priorityDelta() const override {
        return static_cast<int32_t>(field(native::kThreadPriority) -
                                    field(native::kThreadBasePriority));
    }
    uint32_t startAddress() override;

private:
    uint32_t field(uint32_t offset) const {
        return native::field(data_->records + index_ * native::kThreadRecordSize, offset);
    }
    DataRef<NativeThreadData> data_;
};

class NativeModuleList : public ModuleEntry, public IndexCursor {
public:
    explicit NativeModuleList(NativeModuleData* data);
    SnapshotCursor* clone() const override;

    uint32_t processId() const override { return data_->processId; }
    const char* name() override;
    const char* path() override;
    uint32_t baseAddress() const override { return entry().moduleBase; }
    uint32_t endAddress() const override { return entry().moduleBase + entry().imageSize - 1; }
    bool seekAddress(uint32_t address) override;
    bool seekMainModule() override;
    bool isMainModule() const override { return entry().moduleBase == data_->mainModuleBase; }

private:
    const LoaderEntry& entry() const { return data_->entries[index_]; }
    // The current module's text, read afresh; null when it cannot be read.
    const char* readText(const CountedText& text, TextBuffer& out);
    DataRef<NativeModuleData> data_;
    TextBuffer name_;
    TextBuffer path_;
};

// A native process list (possibly empty), or null when memory runs out.
NativeProcessList* buildNativeProcessList();
