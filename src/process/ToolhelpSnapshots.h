#pragma once
#include <windows.h>
// Tool Help needs the Windows types first.
#include <tlhelp32.h>

#include "process/SnapshotData.h"

// Tool Help records copied out of one system snapshot.
class ToolhelpProcessData : public SnapshotData {
public:
    RecordArray<PROCESSENTRY32> records;
};

class ToolhelpThreadData : public SnapshotData {
public:
    RecordArray<THREADENTRY32> records;  // only the threads of processId
    uint32_t processId = 0;
};

class ToolhelpModuleData : public SnapshotData {
public:
    RecordArray<MODULEENTRY32> records;  // sorted by base address
    uint32_t processId = 0;
    uint32_t mainModuleBase = 0;
};

// Each answers new data (null only when memory runs out), empty on failure.
ToolhelpProcessData* buildToolhelpProcesses();
ToolhelpThreadData* buildToolhelpThreads(uint32_t processId);
ToolhelpModuleData* buildToolhelpModules(uint32_t processId, uint32_t mainModuleId);
