#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "native/App/capture/stop/CaptureCleanupStage.h"

namespace vantoro {

struct NativeFullscreenObservation;

// What one cleanup run observed: the stage it reached and the numbers of its
// fullscreen observations, under the cleanup observation names. Every run
// makes its own when it begins, so nothing an earlier stop observed can read
// as a later one's; the controller keeps the latest run's for the reports
// that follow it (the held ending, a later look, an admission check).
struct CaptureCleanupEvidence {
    // `idle` only before the first stop.
    CaptureCleanupStage stage = CaptureCleanupStage::idle;
    nlohmann::json numeric = nlohmann::json::object();

    // Why the display teardown's authority did not hold, as its code.
    void noteAuthorityFailure(int64_t code) { numeric["cleanupAuthorityFailure"] = static_cast<double>(code); }
    void clearAuthorityFailure() { numeric.erase("cleanupAuthorityFailure"); }
    // The source's frame and viewport as an observation of the run found them.
    void recordObservation(const NativeFullscreenObservation& observation);
};

}  // namespace vantoro
