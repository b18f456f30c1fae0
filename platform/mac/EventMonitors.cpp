#include "platform/mac/EventMonitors.h"

#include <unistd.h>

#include <map>
#include <vector>

#include "platform/tasks/PauseEndHooks.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::EventMonitors {
namespace {

enum class Scope { local, global };

struct Monitor {
    Scope scope;
    uint64_t mask;
    Handler handler;
    // The last delivered event this monitor has been shown (or that was
    // already delivered when it was installed).
    uint64_t lastSeen;
};

struct Registry {
    uint64_t nextToken = 1;
    std::map<uint64_t, Monitor> monitors;
    // The pause-end hook, present while any monitor is installed.
    std::optional<uint64_t> hook;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

std::optional<EventMonitorToken> install(const char* operation, Scope scope, uint64_t mask, Handler handler) {
    const auto call = sim::SimulatedOperation::call(operation);
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    Registry& shared = registry();
    const EventMonitorToken token{shared.nextToken++};
    shared.monitors.emplace(token.id, Monitor{scope, mask, std::move(handler), call->state->nextInputEvent - 1});
    if (!shared.hook) shared.hook = PauseEndHooks::add(deliverPending);
    return token;
}

bool addressedTo(const Monitor& monitor, const InputEvent& event) {
    const bool ownEvent = event.pid == static_cast<int32_t>(::getpid());
    return monitor.scope == Scope::local ? ownEvent : !ownEvent;
}

}  // namespace

std::optional<EventMonitorToken> addLocal(uint64_t mask, Handler handler) {
    return install("addLocalMonitorForEvents", Scope::local, mask, std::move(handler));
}

std::optional<EventMonitorToken> addGlobal(uint64_t mask, Handler handler) {
    return install("addGlobalMonitorForEvents", Scope::global, mask, std::move(handler));
}

void remove(EventMonitorToken token) {
    Registry& shared = registry();
    shared.monitors.erase(token.id);
    if (shared.monitors.empty() && shared.hook) {
        PauseEndHooks::remove(*shared.hook);
        shared.hook.reset();
    }
}

size_t installedCount() { return registry().monitors.size(); }

std::vector<EventMonitorToken> installedTokens() {
    std::vector<EventMonitorToken> tokens;
    for (const auto& [id, monitor] : registry().monitors) tokens.push_back(EventMonitorToken{id});
    return tokens;
}

void deliverPending() {
    if (registry().monitors.empty()) return;
    const auto call = sim::SimulatedOperation::call("inputEventDelivery");
    if (!call || sim::SimulatedOperation::failed(*call)) return;
    for (const auto& posted : call->state->inputEvents) {
        const InputEvent event{posted.type, posted.pid, posted.userData, posted.keyCode, posted.modifierFlags};
        std::vector<uint64_t> ids;
        for (const auto& [id, monitor] : registry().monitors) ids.push_back(id);
        // A handler may remove monitors: each is looked up again before its turn.
        for (const uint64_t id : ids) {
            const auto found = registry().monitors.find(id);
            if (found == registry().monitors.end() || posted.sequence <= found->second.lastSeen) continue;
            found->second.lastSeen = posted.sequence;
            if ((found->second.mask & event.maskBit()) && addressedTo(found->second, event)) {
                const Handler handler = found->second.handler;
                handler(event);
            }
        }
    }
}

}  // namespace vantoro::platform::EventMonitors
