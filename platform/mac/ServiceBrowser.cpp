#include "platform/mac/ServiceBrowser.h"

#include "platform/sim/SimulatedOperation.h"
#include "platform/tasks/PauseEndHooks.h"

namespace vantoro::platform {
namespace {

// The DNS-service error of a browse that failed for no reason given.
constexpr int32_t kUnknownError = -65537;

std::optional<ServiceBrowser::Update> updateFrom(const sim::LocalNetworkBrowse& browse) {
    using State = ServiceBrowser::State;
    const std::optional<int32_t> error = browse.error != 0 ? std::optional(browse.error) : std::nullopt;
    if (browse.state == "setup") return ServiceBrowser::Update{State::setup, std::nullopt};
    if (browse.state == "ready") return ServiceBrowser::Update{State::ready, std::nullopt};
    if (browse.state == "waiting") return ServiceBrowser::Update{State::waiting, error};
    if (browse.state == "failed") return ServiceBrowser::Update{State::failed, error.value_or(kUnknownError)};
    return std::nullopt;
}

}  // namespace

ServiceBrowser::ServiceBrowser(std::string serviceType) : serviceType_(std::move(serviceType)) {}

ServiceBrowser::~ServiceBrowser() {
    if (hook_) PauseEndHooks::remove(*hook_);
}

void ServiceBrowser::start(StateHandler handler) {
    if (handler_) return;
    handler_ = std::move(handler);
    const auto call = sim::SimulatedOperation::call("browseServices");
    if (call && sim::SimulatedOperation::failed(*call)) {
        // A failed browse stays failed: the system does not retry it.
        failed_ = true;
        last_ = Update{State::failed, sim::SimulatedOperation::errorCode(*call, kUnknownError)};
        handler_(*last_);
        return;
    }
    hook_ = PauseEndHooks::add([this] { look(); });
    look();
}

void ServiceBrowser::look() {
    if (!handler_ || failed_) return;
    const auto call = sim::SimulatedOperation::call("localNetworkBrowseState");
    if (!call) return;
    const auto now = updateFrom(call->state->localNetwork);
    if (!now || now == last_) return;
    last_ = now;
    handler_(*now);
}

}  // namespace vantoro::platform
