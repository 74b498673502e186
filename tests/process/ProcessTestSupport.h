#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "process/SnapshotCursor.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

// Starts a fixture program of the lab (or the program at a full path) with `arguments` followed by
// a ready file in `folder`, and waits until the fixture has written that file. The file's text goes
// to *info when given. False when the fixture did not get ready.
bool startFixture(ChildProcess& child, const char* program, const std::string& arguments,
                  const TempFolder& folder, std::string* info = nullptr);

// Moves a process list to the record of `processId`; false when absent.
bool seekProcess(ProcessEntry* list, uint32_t processId);

// The profile's body pattern, decoded only in this process's memory.
std::string decodedBodyPattern();

// Replaces one lazily bound slot for the guard's lifetime. The slot must be
// bound already, or its binder would overwrite the replacement.
template <typename Fn>
class ScopedSlot {
public:
    ScopedSlot(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~ScopedSlot() { slot_ = saved_; }
    ScopedSlot(const ScopedSlot&) = delete;
    ScopedSlot& operator=(const ScopedSlot&) = delete;
    Fn original() const { return saved_; }

private:
    Fn& slot_;
    Fn saved_;
};
