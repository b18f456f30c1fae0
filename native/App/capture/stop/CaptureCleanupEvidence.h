#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/capture/stop/CaptureCleanupStage.h"

namespace vantoro {

struct NativeFullscreenObservation;

// What one cleanup run observed: the stage it reached and the numbers of its
// fullscreen observations, under the cleanup observation names. Every run
// makes its own when it begins, so nothing an earlier stop observed can read
// as a later one's; the controller keeps the latest run's for the reports
// that follow it (the held ending, a later look, an admission check).
class CaptureCleanupEvidence {
public:
    // `idle` only before the first stop.
    CaptureCleanupStage stage() const { return stage_; }
    // The numbers the run observed, under the cleanup observation names.
    const nlohmann::json& numeric() const { return numeric_; }

    // The run begins `stage`; the last one begun stays after the run.
    void enter(CaptureCleanupStage stage) { stage_ = stage; }
    // Why the display teardown's authority did not hold, as its code.
    void noteAuthorityFailure(int64_t code) { numeric_["cleanupAuthorityFailure"] = static_cast<double>(code); }
    void clearAuthorityFailure() { numeric_.erase("cleanupAuthorityFailure"); }
    // The teardown's fullscreen observation of `phase` begins; a ready phase
    // forgets what the previous phase's Accessibility reads left.
    void recordCleanupPhase(int64_t phase) { numeric_["cleanupPhase"] = phase; }
    void forgetAccessibilityReads();
    // The resolver's numbers of the phase, whatever its end.
    void recordResolverFields(const std::map<std::string, int64_t>& fields);
    // The source's frame and viewport as an observation of the run found them.
    void recordObservation(const NativeFullscreenObservation& observation);

private:
    CaptureCleanupStage stage_ = CaptureCleanupStage::idle;
    nlohmann::json numeric_ = nlohmann::json::object();
};

}  // namespace vantoro
