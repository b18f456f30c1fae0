// What the remote diagnostic delivery asks of the delegate.

#include "native/App/shell/AppDelegate.h"

namespace vantoro::shell {

ConnectionPhaseDiagnosticGate::Input AppDelegate::connectionPhase() const {
    ConnectionPhaseDiagnosticGate::Input input;
    input.phase = state_.phase;
    if (state_.config) input.deviceBinding = state_.config->DeviceID + "|" + state_.config->BrowserKey;
    input.generation = session_.lifecycle();
    input.enabled = state_.enabled;
    input.reporting = !pairing_.running() && !state_.terminating;
    input.outageEligible = state_.connectionPhaseOutageEligible;
    return input;
}

void AppDelegate::observeConnectionPhaseDiagnostics() {
    if (state_.phase != "unavailable") state_.connectionPhaseOutageEligible = true;
    remoteDiagnostics_->observeConnectionPhase();
}

}  // namespace vantoro::shell
