#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// Lowers or raises the byte budget's frame-rate cap from how often the
// budget drops frames: more than 10 % drops in a 2-second window lower the
// cap one cadence step below the rate in force; 6 seconds of positive credit
// double it, up to 120. Skipped entirely while the viewer is not known to be
// on a local-network path. Times are seconds of the host clock.
struct BudgetCadence {
    bool offNetwork = false;
    int64_t cap = 120;  // not always a ladder value; the frame-rate choice snaps it
    std::optional<double> start;
    int64_t paced = 0;
    int64_t skipped = 0;
    std::optional<double> clearSince;

    bool operator==(const BudgetCadence&) const = default;

    // Notes one budget decision with the credit it left; answers the new cap
    // when it changed, for the main actor.
    std::optional<int64_t> note(double credit, int64_t frameRate, int64_t cadenceRefresh, double now);
};

}  // namespace vantoro
