#include "native/App/repair/SelfRepairCheck.h"

namespace vantoro {
namespace {

constexpr int64_t kHeldCheckEvery = 5;
constexpr int64_t kStopChecksToRelaunch = 2;
constexpr int64_t kHeldChecksToRelaunch = 3;

}  // namespace

SelfRepairCheck::Verdict SelfRepairCheck::tick(const Observation& seen) {
    ++selfRepairTicks_;
    const bool heldCheckDue = selfRepairTicks_ % kHeldCheckEvery == 0;
    if (seen.busy) {
        failedStopChecks_ = 0;
        if (heldCheckDue) heldChecks_ = 0;
        return Verdict::wait;
    }
    failedStopChecks_ = seen.stopFailure ? failedStopChecks_ + 1 : 0;
    if (heldCheckDue) {
        const bool held = seen.privateDisplay || seen.stopFailure || (seen.recordsHeld && seen.recordsHeld());
        heldChecks_ = held ? heldChecks_ + 1 : 0;
    }
    const bool heldLongEnough = heldChecks_ >= kHeldChecksToRelaunch;
    // Held by records alone (no private display, no stop failure) is what the mend leaves to hold.
    const bool recordsAlone = !seen.privateDisplay && !seen.stopFailure;
    if (failedStopChecks_ >= kStopChecksToRelaunch || (heldLongEnough && (recordsRelaunch_ || !recordsAlone))) {
        return Verdict::relaunch;
    }
    return Verdict::wait;
}

}  // namespace vantoro
