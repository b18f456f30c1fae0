#pragma once

#include <cstdint>
#include <optional>

#include "native/App/canvas/PhysicalFitRestore.h"

namespace vantoro {

// The waiting state of one fit restore loop: when to go, keep waiting or give
// up, from the quiet time since local input last moved the input epoch and
// the time since the loop began. The login window in front counts as input.
struct PhysicalFitRestoreWait {
    // The raw values are the loop's answer codes.
    enum class Decision : int64_t { wait = 0, go = 1, giveUp = 2 };
    enum class Front { otherApp, loginWindow };

    PhysicalFitRestore::Trigger trigger;
    double startedAt;
    std::optional<uint64_t> lastEpoch;
    std::optional<double> quietSince;

    PhysicalFitRestoreWait(PhysicalFitRestore::Trigger trigger, double now) : trigger(trigger), startedAt(now) {}

    bool operator==(const PhysicalFitRestoreWait&) const = default;

    Decision observe(double now, uint64_t inputEpoch, Front front);
};

}  // namespace vantoro
