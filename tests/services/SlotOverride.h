#pragma once

// Points one lazily bound slot at a routine of the test's own for the guard's
// lifetime, then puts the slot back as it was.
template <typename Fn>
class SlotOverride {
public:
    SlotOverride(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~SlotOverride() { slot_ = saved_; }
    SlotOverride(const SlotOverride&) = delete;
    SlotOverride& operator=(const SlotOverride&) = delete;

private:
    Fn& slot_;
    Fn saved_;
};
