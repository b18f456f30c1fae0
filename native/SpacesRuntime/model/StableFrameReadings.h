#pragma once

#include <functional>
#include <optional>

#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// How a frame put back by a restore is proven from its read-backs: it is
// settled by the third reading in a row that the caller accepts and that is
// exactly equal, on all four values, to the readings before it. A reading
// that is not accepted, or one that moved by any amount, starts the count
// again, so a window that keeps drifting never settles. At most 12 readings
// are taken; the caller pauses 100 ms between them.
class StableFrameReadings {
public:
    using Accepts = std::function<bool(const Rect&)>;

    static constexpr int kMaxReads = 12;
    static constexpr int kEqualReads = 3;

    explicit StableFrameReadings(Accepts accepts) : accepts_(std::move(accepts)) {}

    // Adds one reading; true once the frame is settled.
    bool add(const Rect& reading);
    bool settled() const { return stable_ >= kEqualReads; }
    // Twelve readings were taken without settling.
    bool exhausted() const { return !settled() && reads_ >= kMaxReads; }
    // The reading the current run of equal readings started with.
    const std::optional<Rect>& lastStable() const { return lastStable_; }

private:
    Accepts accepts_;
    std::optional<Rect> lastStable_;
    int stable_ = 0;
    int reads_ = 0;
};

}  // namespace vantoro
