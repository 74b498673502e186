#pragma once
#include <windows.h>

#include "platform/LazyCalls.h"

// Binds a lazily bound slot to a routine of the test's own for the override's
// lifetime, then puts back whatever the slot held (its binder or the bound
// routine). Lets a test give answers Wine cannot give: another version, a
// missing export, a failure. Only tests can include this header.
template <typename Fn>
class SlotOverride {
public:
    SlotOverride(Fn& slot, Fn routine) : slot_(slot), previous_(slot) { slot_ = routine; }
    ~SlotOverride() { slot_ = previous_; }
    SlotOverride(const SlotOverride&) = delete;
    SlotOverride& operator=(const SlotOverride&) = delete;

private:
    Fn& slot_;
    Fn previous_;
};
