#include "native/App/access/SetupAccessPolicy.h"

namespace vantoro {

void SetupAccessPolicy::stopAccess() {
    inProgress = false;
    explicitlyStopped = true;
    accessApproved = false;
}

void SetupAccessPolicy::accessTurnedOn() {
    inProgress = false;
    explicitlyStopped = false;
    accessApproved = false;
}

void SetupAccessPolicy::recordSetupStep(bool bothPermissionsGranted, bool pairingSaved) {
    if (!previousPermissionsGranted && !(bothPermissionsGranted && pairingSaved)) inProgress = true;
    previousPermissionsGranted = bothPermissionsGranted;
    firstInstall = false;
}

void SetupAccessPolicy::pairingStarted() { pairingDismissed = false; }

void SetupAccessPolicy::pairingCancelled(bool pairingSaved) { pairingDismissed = !pairingSaved; }

}  // namespace vantoro
