#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/types/Size.h"

namespace vantoro::shell {

// Where the started stream runs, and why.
enum class SessionStartSource {
    // The display the request asked for.
    requested,
    // A fresh session's first picture comes from the physical display.
    physicalFirst,
    // The private display could not be used; the physical display streams.
    physicalFallback,
};

// How a session's capture start ended when its stream runs.
struct SessionStarted {
    SessionStartSource source = SessionStartSource::requested;
    // The request the stream runs with (its "scale" may differ after a retry).
    nlohmann::json started;
    // The fallback gave way to the owner's local input.
    bool cancelledByLocalInput = false;
    // The logical size a canvas intent's window needed, when the start had one.
    std::optional<platform::Size> minimumLogicalSize;

    bool physical() const { return source != SessionStartSource::requested; }
};

}  // namespace vantoro::shell
