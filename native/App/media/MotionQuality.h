#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace vantoro {

// Lets the video encoder drop its quantiser cap while the picture moves
// heavily (two consecutive non-key frames above twice the per-frame budget)
// and restores sharp quality once the screen has been still for a while.
// Times are seconds of uptime.
struct MotionQuality {
    static constexpr int64_t sharpQP = 24;
    static constexpr int64_t relaxedQP = 32;

    bool relaxed = false;
    int64_t oversized = 0;
    double lastChange = -std::numeric_limits<double>::infinity();
    double relaxedAt = -std::numeric_limits<double>::infinity();
    double restoredAt = -std::numeric_limits<double>::infinity();
    double holdUntil = -std::numeric_limits<double>::infinity();

    bool operator==(const MotionQuality&) const = default;

    // Notes one encoded frame; answers `relaxedQP` when the cap is to be relaxed.
    std::optional<int64_t> encoded(int64_t bytes, int64_t budget, bool keyframe);
    // The screen is still at `now`: true when sharp quality is restored (the
    // encoder then asks for `sharpQP`).
    bool restore(double now);
};

}  // namespace vantoro
