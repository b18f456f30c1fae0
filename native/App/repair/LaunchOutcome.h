#pragma once

#include <variant>

#include "native/App/repair/SelfRepairResult.h"

namespace vantoro::SelfRepair {

// Another instance of the application runs: the launch changed nothing.
struct AnotherInstance {
    bool operator==(const AnotherInstance&) const = default;
};
// Nothing was held: only the relaunch key went.
struct NothingHeld {
    bool operator==(const NothingHeld&) const = default;
};

// How a launch-time repair ended. The launch needs to know more than the
// result alone says: records that stayed where they were (another instance
// ran, or the archive failed) are not worth a further relaunch.
using LaunchOutcome = std::variant<AnotherInstance, NothingHeld, Result>;

// Held records stayed in place: the repair was skipped or the archive failed.
inline bool leftRecordsHeld(const LaunchOutcome& outcome) {
    if (std::holds_alternative<AnotherInstance>(outcome)) return true;
    const auto* result = std::get_if<Result>(&outcome);
    return result && result->archived == 0;
}

}  // namespace vantoro::SelfRepair
