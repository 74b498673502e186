#include "app/NetworkHardening.h"

#include "network/ShareSecuring.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "run/MachineActions.h"

void hardenNetwork(MachineActions& actions, const NetworkSettings& settings, OutcomeFacts& facts) {
    bool securing = settings.fixShares || settings.deleteAdminShares;
    if (platformInfo.isNT) {
        if (profile().fixGuestAccount == 1) {
            // Guest leaves the local Administrators group; only then is the account
            // disabled (its other flags kept; written also when already disabled).
            facts.guestRemovedFromAdmins = actions.removeGuestFromAdministrators() == 0;
            if (facts.guestRemovedFromAdmins) facts.guestDisabled = actions.disableGuest() == 0;
        }
        if (securing)
            secureSharesNT(actions, &facts.sharesFound, &facts.sharesSecured, settings.fixShares,
                           settings.deleteAdminShares);
    } else if (platformInfo.is9x && securing) {
        secureShares9x(actions, &facts.sharesFound, &facts.sharesSecured, settings.rwPassword,
                       settings.roPassword, settings.fixShares, settings.deleteAdminShares);
    }
}
