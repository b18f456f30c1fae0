#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "platform/types/Rect.h"
#include "platform/types/Size.h"

namespace vantoro {

struct NativeFullscreenObservation;
struct NativeFullscreenSource;

// What a capture's start leaves for that capture's failure reports: the
// start stages reached (each once), the last of them, the layout
// controller's interaction count when the start began arranging, the event
// type of the last local input seen since, the start's numeric evidence
// under the start names and the capture's first failure. It outlives the
// start, since a stream that stops later or the capture's cleanup still
// reports what its start saw. The next start takes it over in two steps:
// its stages at once, the rest once the stop of the previous capture, which
// still reports that capture's, is over.
class CaptureStartEvidence {
public:
    // A start begins: it has reached no stage yet.
    void restartStages() { stagesNoted_.clear(); }
    // The start's own evidence replaces the previous capture's: none yet,
    // no failure kept, arranging from interaction count `epoch`, no local
    // input seen.
    void begin(uint64_t epoch) {
        primaryFailure_.reset();
        inputEpoch_ = epoch;
        lastLocalInputType_ = 0;
        numeric_ = nlohmann::json::object();
    }
    // The owner's input monitors saw an event of `type`.
    void noteLocalInput(int32_t type) { lastLocalInputType_ = type; }

    // Records `stage` as the one reached; true the first time the capture reaches it.
    bool reach(int64_t stage) {
        failureStage_ = stage;
        return stagesNoted_.insert(stage).second;
    }
    // Keeps `record` as the capture's first failure; a later one never replaces it.
    void keepPrimaryFailure(nlohmann::json record) {
        if (!primaryFailure_) primaryFailure_ = std::move(record);
    }

    const std::set<int64_t>& stagesNoted() const { return stagesNoted_; }
    int64_t failureStage() const { return failureStage_; }
    const std::optional<uint64_t>& inputEpoch() const { return inputEpoch_; }
    int32_t lastLocalInputType() const { return lastLocalInputType_; }
    // The start's numeric evidence under the start names, as its steps recorded it.
    const nlohmann::json& numeric() const { return numeric_; }
    const std::optional<nlohmann::json>& primaryFailure() const { return primaryFailure_; }

    // What each start step records. A step that begins a new reading
    // (`begin…`) replaces what earlier steps recorded; the others add to it.
    // The source overflow baseline: its read began (phase 1), then was taken
    // with `windowCount` windows beyond the source (phase 2).
    void beginBaselineRead();
    void recordBaselineTaken(size_t windowCount);
    // Readiness must observe the layout owner's app, and has not yet.
    void beginRequiredLayout();
    // A readiness sample of a canvas of `width` x `height` at `scale` begins.
    void beginReadinessSample(int64_t width, int64_t height, int64_t scale);
    // The bound fullscreen source's identity, as each sample records it.
    void recordSource(const NativeFullscreenSource& source);
    void recordFullscreenObservation(const NativeFullscreenObservation& observation);
    void recordCaptureDisplayCount(size_t count);
    // The captured display is missing from the capturable content, or present at `width` x `height`.
    void recordTargetMissing();
    void recordTarget(int64_t width, int64_t height);
    void recordLayoutRequired(bool required);
    void recordMinimumSize(const platform::Size& minimum, const platform::Rect& viewport);
    void recordEncodedSize(int64_t width, int64_t height);
    // The app layout could not be read, or was read within `viewport`.
    void recordLayoutUnobserved();
    void recordLayout(const ActiveCanvasLayout& layout, const platform::Rect& viewport);
    // The baseline's judgment of the readiness layout (phase 3).
    void recordBaselineDecision(const SourceOverflowBaseline::Decision& decision);
    // The fullscreen source's preservation reached `phase` (counted from 1).
    void recordPreservePhase(int64_t phase);

private:
    std::set<int64_t> stagesNoted_;
    int64_t failureStage_ = 0;
    std::optional<uint64_t> inputEpoch_;
    int32_t lastLocalInputType_ = 0;
    nlohmann::json numeric_ = nlohmann::json::object();
    std::optional<nlohmann::json> primaryFailure_;
};

}  // namespace vantoro
