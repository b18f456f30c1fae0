// The access switch: the Start and Stop actions; the session control turns access on and off.

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"

namespace vantoro::shell {

void AppDelegate::toggleAccess() {
    if (state_.enabled) {
        stop();
    } else {
        enable();
    }
}

void AppDelegate::enable() {
    if (state_.enabled) {
        if (state_.phase == "unavailable" && !pairing_.running() && !updates_->installing() && !state_.terminating) {
            session_.clearRecoveryAttempts();
            restartListener(session_.captureTask());
        }
        return;
    }
    if (pairing_.running() || updates_->installing() || state_.terminating) return;
    if (requiredUpdate()) {
        setStatus("Update Vantoro before enabling remote access.");
        refreshUI();
        return;
    }
    if (!state_.config) {
        setStatus("Pair a browser first using the code below.");
        return;
    }
    if (accountMismatch()) {
        setStatus("This approved browser uses a different Google account. Remove approval, then pair again from " +
                  state_.account->Email + ".");
        refreshUI();
        return;
    }
    platform::UserDefaults defaults = platform::UserDefaults::standard();
    if (!AccessIntentPreference::set(true, *state_.config, defaults)) {
        setStatus("Could not remember Start. Access remains off.");
        refreshUI();
        return;
    }
    beginLocallyApprovedAccessIntent(ConfirmRecentPairing::yes);
}

void AppDelegate::stop() {
    state_.setupAccess.inProgress = false;
    state_.setupAccess.explicitlyStopped = true;
    state_.setupAccess.accessApproved = false;
    pairing_.keepAccessOff();
    platform::UserDefaults defaults = platform::UserDefaults::standard();
    const bool cleared = !state_.config || AccessIntentPreference::set(false, *state_.config, defaults);
    stopAccessForLocalTransition();
    if (!cleared) setStatus("Access is stopped, but its saved Start choice could not be cleared.");
}

std::string AppDelegate::installedVersion() const {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() ? bundle->shortVersion : "0.0.0";
}

bool AppDelegate::requiredUpdate() const { return updates_->required(); }

}  // namespace vantoro::shell
