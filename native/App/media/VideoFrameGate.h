#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// Spaces submitted frames by their presentation times (seconds) to the frame
// rate in force. A frame may come up to half an interval early; a late frame
// restarts the schedule from its own time. The slot is kept across frame-rate
// changes, so the first frame after a change is spaced by the new interval.
struct VideoFrameGate {
    std::optional<double> nextSlot;

    bool operator==(const VideoFrameGate&) const = default;

    // True when the frame at `pts` may pass; a dropped frame leaves the slot.
    bool pass(double pts, int64_t frameRate);
};

}  // namespace vantoro
