#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vantoro {

// The frame rates a capture may apply to its stream and encoder, and the
// choice of one of them from the viewer's, the network's and the display's caps.
struct FrameRates {
    // Highest first; 15 is the floor no rule goes below.
    static constexpr std::array<int64_t, 7> ladder{120, 90, 60, 45, 30, 20, 15};

    // The largest ladder value not above `rate`, or 15 below the ladder.
    static int64_t snap(int64_t rate);
    static bool onLadder(int64_t rate);
    // The largest ladder value strictly below `rate` (15 when there is none).
    static int64_t stepBelow(int64_t rate);
    // The smallest ladder value strictly above `rate` (120 when there is none).
    static int64_t stepAbove(int64_t rate);

    // A display cap of 15 or less (0 included) forces 15; the result is
    // aligned with `refresh`, or with the display's rate when that is unknown.
    static int64_t choose(int64_t viewer, int64_t network, int64_t display, std::optional<int64_t> refresh);
    // At a refresh of 30, 60 or 120 Hz, the highest ladder rate not above
    // `rate` that divides the refresh evenly (15 when none does); any other
    // refresh leaves `rate` as it is.
    static int64_t cadence(int64_t rate, int64_t refresh);
};

}  // namespace vantoro
