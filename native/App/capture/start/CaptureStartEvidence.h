#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

namespace vantoro {

// What a capture's start leaves for that capture's failure reports: the
// start stages reached (each once), the last of them, the layout
// controller's interaction count when the start began arranging, the event
// type of the last local input seen since, and the start's numeric evidence
// under the start names. It outlives the start, since a stream that stops
// later or the capture's cleanup still reports what its start saw. The next
// start takes it over in two steps: its stages at once, the rest once the
// stop of the previous capture, which still reports that capture's, is over.
struct CaptureStartEvidence {
    std::set<int64_t> stagesNoted;
    int64_t failureStage = 0;
    std::optional<uint64_t> inputEpoch;
    int32_t lastLocalInputType = 0;
    nlohmann::json numeric = nlohmann::json::object();

    // A start begins: it has reached no stage yet.
    void restartStages() { stagesNoted.clear(); }
    // The start's own evidence replaces the previous capture's: none yet,
    // arranging from interaction count `epoch`, no local input seen.
    void begin(uint64_t epoch) {
        inputEpoch = epoch;
        lastLocalInputType = 0;
        numeric = nlohmann::json::object();
    }
    // The owner's input monitors saw an event of `type`.
    void noteLocalInput(int32_t type) { lastLocalInputType = type; }

    // Records `stage` as the one reached; true the first time the capture reaches it.
    bool reach(int64_t stage) {
        failureStage = stage;
        return stagesNoted.insert(stage).second;
    }
};

}  // namespace vantoro
