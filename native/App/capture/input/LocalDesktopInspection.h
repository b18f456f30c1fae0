#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "native/App/capture/input/LocalInputWatch.h"

namespace vantoro {

// One inspection of the desktop fit checkpoint: while it exists it holds the
// local input monitors (its end removes them), and it remembers the interaction count it began at,
// so that anything the owner did since shows in its evidence and takes the
// owner's authority from a restore.
class LocalDesktopInspection {
public:
    LocalDesktopInspection(uint64_t initialEpoch, LocalInputWatch::Claim monitors)
        : initialEpoch_(initialEpoch), monitors_(std::move(monitors)) {}

    // The owner acted between the inspection's beginning and `epoch`.
    bool movedBy(uint64_t epoch) const { return epoch != initialEpoch_; }
    // The input evidence at interaction count `current`.
    nlohmann::ordered_json inputEvidence(uint64_t current) const { return evidence(initialEpoch_, current); }
    // The same evidence where no inspection runs: it began at nothing.
    static nlohmann::ordered_json evidenceWithout(uint64_t current) { return evidence(0, current); }

private:
    static nlohmann::ordered_json evidence(uint64_t initial, uint64_t current) {
        return nlohmann::ordered_json{
            {"initialInputEpoch", initial}, {"currentInputEpoch", current}, {"ownerIntervened", current != initial}};
    }

    uint64_t initialEpoch_;
    LocalInputWatch::Claim monitors_;
};

}  // namespace vantoro
