#include "native/App/media/MotionQuality.h"

namespace vantoro {

std::optional<int64_t> MotionQuality::encoded(int64_t bytes, int64_t budget, bool keyframe) {
    if (keyframe || budget < 1 || relaxed) return std::nullopt;
    if (bytes <= 2 * budget) {
        oversized = 0;
        return std::nullopt;
    }
    if (++oversized < 2) return std::nullopt;
    relaxed = true;
    oversized = 0;
    relaxedAt = lastChange;
    return relaxedQP;
}

bool MotionQuality::restore(double now) {
    if (!relaxed || now - lastChange < 0.6 || now - relaxedAt < 1.5 || now < holdUntil) return false;
    relaxed = false;
    oversized = 0;
    restoredAt = now;
    return true;
}

}  // namespace vantoro
