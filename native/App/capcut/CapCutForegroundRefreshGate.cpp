#include "native/App/capcut/CapCutForegroundRefreshGate.h"

#include <algorithm>

namespace vantoro {
namespace {

// Sightings in a row that fire the gate, and ticks in a row that make a
// named window warm.
constexpr int64_t kSightings = 2;
constexpr int64_t kWarmTicks = 2;

}  // namespace

CapCutForegroundRefreshGate CapCutForegroundRefreshGate::forRefresh(std::optional<CapCutRefreshIdentity> active) {
    CapCutForegroundRefreshGate gate;
    gate.active = active;
    return gate;
}

bool CapCutForegroundRefreshGate::observe(const std::optional<CapCutRefreshIdentity>& identity, bool confirmedDeparture) {
    if (fired) return false;
    if (!identity) {
        if (confirmedDeparture) departed = true;
        candidate.reset();
        count = 0;
        return false;
    }
    if (active && *identity == *active && !departed) return false;
    if (candidate != identity) {
        candidate = identity;
        count = 1;
    } else if (++count >= kSightings) {
        fired = true;
        return true;
    }
    if (warmIdentity == identity && warmCount >= kWarmTicks) {
        fired = true;
        return true;
    }
    return false;
}

void CapCutForegroundRefreshGate::noteCompatibilityAppInFront() {
    if (fired) return;
    candidate.reset();
    count = 0;
}

void CapCutForegroundRefreshGate::noteDeparture(const std::optional<CapCutRefreshIdentity>& named) {
    departed = true;
    noteCompatibilityAppInFront();
    if (!named) {
        warmIdentity.reset();
        warmCount = 0;
    } else if (warmIdentity != named) {
        warmIdentity = named;
        warmCount = 1;
    } else {
        warmCount = std::min(warmCount + 1, kWarmTicks);
    }
}

}  // namespace vantoro
