#pragma once

#include <optional>

namespace vantoro {

// The state of the first-run setup flow, carried between its steps.
struct SetupAccessPolicy {
    std::optional<bool> previousPermissionsGranted;
    bool firstInstall = false;
    bool inProgress = false;
    bool explicitlyStopped = false;
    bool accessApproved = false;
    bool pairingOffered = false;
    bool pairingDismissed = false;
    bool newInstallPairing = false;

    // The owner chose Stop: the launch no longer resumes access on its own.
    void stopAccess();
    void accessTurnedOn();
    // One setup step with the permissions and pairing as they are now.
    void recordSetupStep(bool bothPermissionsGranted, bool pairingSaved);
    void pairingStarted();
    void pairingCancelled(bool pairingSaved);

    bool operator==(const SetupAccessPolicy&) const = default;
};

}  // namespace vantoro
