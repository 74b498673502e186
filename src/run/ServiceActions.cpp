#include "platform/LazyCalls.h"
#include "run/MachineActions.h"

bool MachineActions::stopService(SC_HANDLE service, SERVICE_STATUS* status) {
    if (!begin()) return false;
    bool stopped = advapi32::ControlService(service, SERVICE_CONTROL_STOP, status) != 0;
    return done(stopped, stopped);
}

bool MachineActions::deleteService(SC_HANDLE service) {
    if (!begin()) return false;
    bool deleted = advapi32::DeleteService(service) != 0;
    return done(deleted, deleted);
}
