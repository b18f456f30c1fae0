#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

namespace vantoro {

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
    // The start's numeric evidence, which each start step fills as it goes.
    nlohmann::json& numeric() { return numeric_; }
    const nlohmann::json& numeric() const { return numeric_; }
    const std::optional<nlohmann::json>& primaryFailure() const { return primaryFailure_; }

private:
    std::set<int64_t> stagesNoted_;
    int64_t failureStage_ = 0;
    std::optional<uint64_t> inputEpoch_;
    int32_t lastLocalInputType_ = 0;
    nlohmann::json numeric_ = nlohmann::json::object();
    std::optional<nlohmann::json> primaryFailure_;
};

}  // namespace vantoro
