#pragma once
#include "process/IndexCursor.h"
#include "process/ProcessEntryBase.h"
#include "process/ThreadEntryBase.h"
#include "process/ToolhelpSnapshots.h"

// The Tool Help provider's lists, each over records copied from one system snapshot.

class ToolhelpProcessList : public ProcessEntryBase, public IndexCursor {
public:
    explicit ToolhelpProcessList(ToolhelpProcessData* data);
    SnapshotCursor* clone() const override;

    uint32_t processId() const override { return record().th32ProcessID; }
    uint32_t parentProcessId() const override { return record().th32ParentProcessID; }
    const char* name() override;
    const char* imagePath() override;
    int32_t basePriority() const override { return record().pcPriClassBase; }
    uint32_t threadCount() const override { return record().cntThreads; }
    ModuleEntry* modules() override;
    ThreadEntry* threads() override;

private:
    const PROCESSENTRY32& record() const { return data_->records[index_]; }
    DataRef<ToolhelpProcessData> data_;
    MODULEENTRY32 scratch_ = {};
};

class ToolhelpThreadList : public ThreadEntryBase, public IndexCursor {
public:
    explicit ToolhelpThreadList(ToolhelpThreadData* data);
    SnapshotCursor* clone() const override;

    uint32_t threadId() const override { return record().th32ThreadID; }
    uint32_t processId() const override { return record().th32OwnerProcessID; }
    int32_t basePriority() const override { return record().tpBasePri; }
    int32_t priorityDelta() const override { return record().tpDeltaPri; }

private:
    const THREADENTRY32& record() const { return data_->records[index_]; }
    DataRef<ToolhelpThreadData> data_;
};

class ToolhelpModuleList : public ModuleEntry, public IndexCursor {
public:
    explicit ToolhelpModuleList(ToolhelpModuleData* data);
    SnapshotCursor* clone() const override;

    uint32_t processId() const override { return data_->processId; }
    const char* name() override { return record().szModule; }
    const char* path() override { return record().szExePath; }
    uint32_t baseAddress() const override;
    uint32_t endAddress() const override;
    bool seekAddress(uint32_t address) override;
    bool seekMainModule() override;
    bool isMainModule() const override;

private:
    const MODULEENTRY32& record() const { return data_->records[index_]; }
    DataRef<ToolhelpModuleData> data_;
};

// A Tool Help process list (possibly empty), or null when memory runs out.
ToolhelpProcessList* buildToolhelpProcessList();
