#include "native/App/access/LocalNetworkProbe.h"

namespace vantoro {

void LocalNetworkProbe::start() {
    if (browser_) return;
    browser_ = std::make_unique<platform::ServiceBrowser>(serviceType);
    browser_->start([this](const platform::ServiceBrowser::Update& update) { browseChanged(update); });
}

// Only the policy refusal and a later ready count; every other error leaves
// the card as it was.
void LocalNetworkProbe::browseChanged(const platform::ServiceBrowser::Update& update) {
    using State = platform::ServiceBrowser::State;
    switch (update.state) {
        case State::failed:
        case State::waiting:
            if (update.dnsServiceError == platform::ServiceBrowser::policyDeniedError) setRefused(true);
            break;
        case State::ready: setRefused(false); break;
        case State::setup: break;
    }
}

void LocalNetworkProbe::setRefused(bool refused) {
    if (refused_ == refused) return;
    refused_ = refused;
    if (onChange) onChange(refused);
}

}  // namespace vantoro
