// What the session control's reconnect loop asks of the delegate.

#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {

QCoro::Task<void> AppDelegate::stopCaptureFully() { return services_.capture->stopFully(); }

bool AppDelegate::connectionHeldByUpdate(const MacUpdatePolicy& policy) {
    applyUpdatePolicy(policy);
    if (!requiredUpdate()) return false;
    showUnavailable(updateBeforeConnectingText);
    return true;
}

void AppDelegate::showUnavailable(const std::string& text) {
    state_.connectionPhaseOutageEligible = true;
    state_.phase = "unavailable";
    setStatus(text);
    refreshUI();
}

void AppDelegate::showListening(const std::string& text) {
    state_.phase = "checking";
    setStatus(text);
    refreshUI();
}

}  // namespace vantoro::shell
