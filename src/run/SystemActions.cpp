#include "run/MachineActions.h"

BOOL(WINAPI* exitWindowsRoutine)(UINT, DWORD) = ExitWindowsEx;

bool MachineActions::reboot(UINT flags, DWORD reason) {
    if (!begin()) return false;
    bool accepted = exitWindowsRoutine(flags, reason) != 0;
    return done(accepted, accepted);
}
