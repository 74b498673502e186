#pragma once
#include "process/SnapshotCursor.h"

// What both providers' thread lists share: stack information read from the
// thread's environment block, the start address read from its stack, and
// termination. The first construction in a run measures the stack distances.
class ThreadEntryBase : public ThreadEntry {
public:
    uint32_t startAddress() override;
    uint32_t spareValue() const override { return 0; }
    const StackInfo* stackInfo() override;
    bool terminate() override;

protected:
    ThreadEntryBase();

private:
    uint32_t cachedProcessId_ = 0;
    uint32_t cachedThreadId_ = 0;
    StackInfo stack_ = {};
};

// Reads one 32-bit value of another process; false unless all four bytes came.
bool readTargetValue(HANDLE process, uint32_t address, uint32_t* value);
