#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A line the calibration child writes to its parent, one per stage, in this
// order: ready (its own pid and birth, before any command), opened (the
// fixture window), the three samples of the fixture (normal, joined to all
// Spaces, normal again), closed.
struct CalibrationStage {
    struct Ready {
        int32_t pid = 0;
        uint64_t birth = 0;
        bool operator==(const Ready&) const = default;
    };
    struct Opened {
        Window window;
        bool operator==(const Opened&) const = default;
    };
    enum class SampleKind { normalBefore, sticky, normalAfter };
    struct Sampled {
        SampleKind kind = SampleKind::normalBefore;
        OwnedStickyFixtureSample sample;
        bool operator==(const Sampled&) const = default;
    };
    struct Closed {
        bool operator==(const Closed&) const = default;
    };

    std::variant<Ready, Opened, Sampled, Closed> value;

    bool operator==(const CalibrationStage&) const = default;

    // "ready", "opened", "normalBefore", "sticky", "normalAfter" or "closed".
    std::string name() const;
    // One JSON object {"stage": name, ...} and a line feed.
    std::string toLine() const;
    // The line without its line feed; platform::DecodingError for any other text.
    static CalibrationStage fromLine(std::string_view line);
};

}  // namespace vantoro
