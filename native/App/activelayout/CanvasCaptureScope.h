#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/activelayout/SourceOverflowBaseline.h"

namespace vantoro {

// What the capture controller knows of its running capture when it judges a
// layout reading against the source overflow baseline.
struct CanvasCaptureScope {
    // Whether the adapter's owned display still has the preimage it made;
    // `noAdapter` when the capture runs without one.
    enum class Preimage { noAdapter, matches, differs };

    bool streamRunning = false;
    std::optional<SourceOverflowBaseline::LiveScope> scope;
    int64_t generation = 0;
    uint32_t physical = 0;
    std::optional<std::string> physicalUUID;
    // The captured display.
    uint32_t surface = 0;
    std::optional<std::string> surfaceUUID;
    // The window layout controller's input epoch now.
    uint64_t interaction = 0;
    Preimage preimage = Preimage::noAdapter;

    // The baseline's scope is the running capture's, nothing moved since
    // the sample was taken at `observedEpoch`, and the owned display holds.
    bool holds(uint64_t observedEpoch) const;
};

}  // namespace vantoro
