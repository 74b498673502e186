#include "run/MachineActions.h"

bool MachineActions::begin() {
    if (!withholding_) return true;
    ++withheld_;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

bool MachineActions::mayCallOutside() { return done(begin(), !withholding_); }

bool MachineActions::refuse() {
    ++refused_;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}
