#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"

namespace vantoro {

// While a session streams, says when a CapCut window other than the one the
// current refresh handles has come to the front and stayed there, so that
// one fresh capture start (with a fresh refresh) is wanted: on its second
// sighting in a row, or on its first when the monitor had already named the
// same window on two ticks in a row (`warmIdentity`, `warmCount`). The
// current refresh's own window counts only after a confirmed departure.
// Fires once; a value owned by one run of the canvas monitor.
struct CapCutForegroundRefreshGate {
    // The window the current refresh handles.
    std::optional<CapCutRefreshIdentity> active;
    // The window seen on the last observation, and how many in a row saw it.
    std::optional<CapCutRefreshIdentity> candidate;
    int64_t count = 0;
    // The active window was confirmed to have left the front.
    bool departed = false;
    bool fired = false;
    // The one running compatibility app's window as the monitor last named
    // it, and on how many ticks in a row (kept by the monitor, at most 2).
    std::optional<CapCutRefreshIdentity> warmIdentity;
    int64_t warmCount = 0;

    // A new gate for the refresh that handles `active` (none: no refresh).
    static CapCutForegroundRefreshGate forRefresh(std::optional<CapCutRefreshIdentity> active);

    // One observation: the CapCut window detection found in front (nothing
    // when none); with `confirmedDeparture` an empty observation marks the
    // active window departed. True when a fresh refresh should start now.
    bool observe(const std::optional<CapCutRefreshIdentity>& identity, bool confirmedDeparture);
    // The monitor's tick without a CapCut window in front, with no
    // compatibility app in front and the active window (if any) ordered out,
    // or out of full screen and not in front: the active window departed,
    // the candidate is dropped (unless the gate fired) and `named`, the
    // running compatibility app's window if one is named, warms up.
    void noteDeparture(const std::optional<CapCutRefreshIdentity>& named);
    // The monitor's tick without a CapCut window in front while a
    // compatibility app is: the candidate is dropped (unless the gate fired).
    void noteCompatibilityAppInFront();

    bool operator==(const CapCutForegroundRefreshGate&) const = default;
};

}  // namespace vantoro
