// What the pairing and connect flows ask of the delegate.

#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {

bool AppDelegate::confirm(const Alert& alert) { return services_.alerts->choosesFirst(window(), alert); }

void AppDelegate::adoptPairing(const HostConfiguration& pairing, const std::optional<AccountBinding>& newAccount) {
    state_.config = pairing;
    if (newAccount) state_.account = newAccount;
}

// The connect card's condition, with the application still running.
bool AppDelegate::connectWanted() {
    const Permissions granted = permissionState(PermissionRead::cached);
    return granted.screen && granted.control &&
           ((!state_.config && !state_.setupAccess.pairingDismissed) || state_.pairNewMode) && !state_.identityUnreadable() &&
           !state_.terminating;
}

}  // namespace vantoro::shell
