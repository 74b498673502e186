#include "app/NetworkHardening.h"

#include "network/GuestAccount.h"
#include "network/ShareSecuring.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"

void hardenNetwork(const NetworkSettings& settings, OutcomeFacts& facts) {
    bool securing = settings.fixShares || settings.deleteAdminShares;
    if (platformInfo.isNT) {
        if (profile().fixGuestAccount == 1) {
            facts.guestRemovedFromAdmins = removeGuestFromAdministrators() == 1;
            if (facts.guestRemovedFromAdmins) facts.guestDisabled = disableGuestAccount() == 1;
        }
        if (securing)
            secureSharesNT(&facts.sharesFound, &facts.sharesSecured, settings.fixShares,
                           settings.deleteAdminShares);
    } else if (platformInfo.is9x && securing) {
        secureShares9x(&facts.sharesFound, &facts.sharesSecured, settings.rwPassword,
                       settings.roPassword, settings.fixShares, settings.deleteAdminShares);
    }
}
