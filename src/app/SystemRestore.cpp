#include "app/SystemRestore.h"

#include <cstdint>

#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"

namespace {
const char kRestoreKey[] = "SYSTEM\\CurrentControlSet\\Services\\VxD\\VxDMon";
}

const char kRestoreWarning[] =
    "The tool has detected that you are running Windows ME\nand the System Restore option is "
    "currently enabled.\n\nIf the computer is infected with the virus,\nthen it is possible that "
    "the virus could be backed up in\nthe _RESTORE folder. By default, Windows prevents System\n"
    "Restore from being modified by outside programs.\nBecause of this, any virus removal attempts "
    "made by the tool will fail.\nTo work around this, you must disable System Restore, and "
    "restart\nthe computer. To disable System Restore:\n - Press CANCEL to exit the removal "
    "tool.\n - Close all programs.\n - Right-click My Computer on the Windows desktop, and then "
    "click Properties.\n - Click the Performance tab -> File System -> Troubleshooting tab.\n - "
    "Check Disable System Restore, click OK, and then click Close.\n - Click Yes to restart.\n - "
    "Run the removal tool again.\n\nIf you still wish to run the tool with the enabled System "
    "Restore,\npress OK. The virus removal result might be unsuccessful in this case.";

const char kRestoreReminder[] =
    "The tool has detected that you are running Windows ME\nand the System Restore option is "
    "currently disabled.\n\nTo enable the System Restore option:\n - Press Ok to exit the "
    "removal tool.\n - Close all programs.\n - Right-click My Computer on the Windows desktop, "
    "and then click Properties.\n - Click the Performance tab -> File System -> Troubleshooting "
    "tab.\n - Uncheck Disable System Restore, click OK, and then click Close.\n - Click Yes to "
    "restart.";

RestoreState systemRestoreState() {
    uint8_t value[1024] = {};
    if (!readRegistryValue(HKEY_LOCAL_MACHINE, kRestoreKey, "SystemRestore", value))
        return RestoreState::Unknown;
    return value[0] == 'Y' ? RestoreState::Enabled : RestoreState::Disabled;
}

bool restoreCheckApplies(bool silent) {
    return !silent && profile().checkSystemRestore == 1 && platformInfo.isWinME == 1;
}
