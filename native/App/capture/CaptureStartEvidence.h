#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

namespace vantoro {

// What a capture's start leaves for that capture's failure reports: the
// start stages reached (each once), the last of them, the layout
// controller's interaction count when the start began arranging, and the
// start's numeric evidence under the start names. It outlives the start,
// since a stream that stops later or the capture's cleanup still reports
// what its start saw; the next start takes each part over as it reaches it.
struct CaptureStartEvidence {
    std::set<int64_t> stagesNoted;
    int64_t failureStage = 0;
    std::optional<uint64_t> inputEpoch;
    nlohmann::json numeric = nlohmann::json::object();

    // Records `stage` as the one reached; true the first time the capture reaches it.
    bool reach(int64_t stage) {
        failureStage = stage;
        return stagesNoted.insert(stage).second;
    }
};

}  // namespace vantoro
