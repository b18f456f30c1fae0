#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// Notices an encoder that cannot keep up above 60 frames per second: over a
// window of at least 3 seconds with at least 60 frames, more than a quarter
// of them met a busy encoder. Times are seconds of the host clock.
struct HighRateGuard {
    std::optional<double> start;
    int64_t total = 0;
    int64_t busy = 0;
    bool tripped = false;

    bool operator==(const HighRateGuard&) const = default;

    // Notes one frame; true when the guard fires (that frame is not counted).
    bool note(bool encoderBusy, int64_t fps, double now);
};

}  // namespace vantoro
