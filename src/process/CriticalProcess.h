#pragma once
#include <cstdint>
#include <string>

#include "platform/CriticalProcesses.h"
#include "process/SnapshotCursor.h"

// The identity of the process at the list's cursor, which the action layer's
// guard reads (platform/CriticalProcesses.h).
ProcessIdentity identityOf(ProcessEntry* process);

bool isCriticalProcess(ProcessEntry* process);

// A process found by its id, or as the owner of a thread, in a fresh process
// list: for the steps that know only an id. Not found, it is known by its id
// alone (the guard then counts it as critical on every family).
class FoundProcess {
public:
    static FoundProcess byId(uint32_t processId);
    static FoundProcess owningThread(uint32_t threadId);
    ProcessIdentity identity() const;

private:
    explicit FoundProcess(uint32_t processId) : id_(processId) {}
    void take(ProcessEntry* process);

    uint32_t id_;
    bool found_ = false;
    bool pathRead_ = false;
    std::string name_;
    std::string path_;
};
