#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/DiagnosticRect.h"

namespace vantoro {

// One visible window of another process in a matched probe's host context:
// its number, owner and bounds in global display points, nothing more.
struct MatchedProbeWindow {
    uint32_t id = 0;
    int32_t pid = 0;
    DiagnosticRect frame;

    bool operator==(const MatchedProbeWindow&) const = default;

    nlohmann::ordered_json toJson() const { return {{"id", id}, {"pid", pid}, {"frame", frame.toJson()}}; }
};

}  // namespace vantoro
