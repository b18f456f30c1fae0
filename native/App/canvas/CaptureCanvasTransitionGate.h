#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "native/App/canvas/CaptureCanvasIntent.h"

namespace vantoro {

// Debounces the canvas monitor's automatic canvas changes for one session: a
// transition is released only after the same wish was seen three times in a
// row, calmly, and at most twice per episode (one source window at one
// canvas); a failed transition or a third wish holds the gate until the next
// `reset()`. Value type, main thread; times are seconds of system uptime.
struct CaptureCanvasTransitionGate {
    static constexpr int64_t releasedAfter = 3;     // observations of one candidate
    static constexpr double calmAfterChange = 2.0;  // seconds since the last applied transition
    static constexpr double readableSettle = 1.5;   // seconds a readable candidate must persist
    static constexpr int64_t attemptsPerEpisode = 2;

    std::optional<CaptureCanvasIntent> candidate;
    int64_t count = 0;
    // A released transition is running.
    bool inFlight = false;
    // Every observation is refused until the next reset.
    bool held = false;
    double lastChange = -std::numeric_limits<double>::infinity();
    std::string episode;
    int64_t attempts = 0;
    // The largest minimum size a compatible intent asked for in this episode.
    int64_t floorWidth = 0;
    int64_t floorHeight = 0;
    double candidateSince = 0;

    bool operator==(const CaptureCanvasTransitionGate&) const = default;

    // A new session: every field back to its initial value.
    void reset();

    // The intent to apply now, if any; `activeKey` is the policy key of the
    // canvas in effect. A released intent sets `inFlight` until
    // `noteApplied` or `noteFailed`.
    std::optional<CaptureCanvasIntent> observe(const CaptureCanvasIntent& intent, const std::string& activeKey, double now);

    // A canvas was applied at `now` (a released transition, or a capture
    // start): counting begins afresh and the calm period restarts.
    void noteApplied(double now);
    // A released transition failed: the gate holds until the next reset.
    void noteFailed();
};

}  // namespace vantoro
