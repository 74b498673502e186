#include "app/NetworkHardening.h"

#include "network/ShareSecuring.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"

void hardenNetwork(RunState& run, const NetworkSettings& settings, OutcomeFacts& facts) {
    MachineActions& actions = run.actions;
    bool securing = settings.fixShares || settings.deleteAdminShares;
    if (platformInfo.isNT) {
        if (profile().fixGuestAccount == 1) {
            // Guest leaves the local Administrators group; only then is the account
            // disabled (its other flags kept; written also when already disabled).
            facts.guestRemovedFromAdmins = actions.removeGuestFromAdministrators() == 0;
            bool wasDisabled = false;
            if (facts.guestRemovedFromAdmins)
                facts.guestDisabled = actions.disableGuest(&wasDisabled) == 0;
            // What the account was before: a record, never restored.
            if (facts.guestRemovedFromAdmins)
                run.quarantine.keepRecord(ItemKind::GuestAccount, "Guest",
                                          wasDisabled ? "a member of Administrators, disabled"
                                                      : "a member of Administrators, enabled");
        }
        if (securing)
            secureSharesNT(actions, run.quarantine, &facts.sharesFound, &facts.sharesSecured,
                           settings.fixShares, settings.deleteAdminShares);
    } else if (platformInfo.is9x && securing) {
        secureShares9x(actions, run.quarantine, &facts.sharesFound, &facts.sharesSecured,
                       settings.rwPassword, settings.roPassword, settings.fixShares,
                       settings.deleteAdminShares);
    }
}
