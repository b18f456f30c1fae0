#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/App/activelayout/CanvasCaptureScope.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"

namespace vantoro {

// The canvas monitor's judgment of a confirmed layout reading, and the
// evidence the geometry report keeps of it.
namespace CanvasLayoutDecision {

// Strict without a baseline; with one, `scope` (reason 9) when the running
// capture is not the one it was made for, the baseline's monitoring
// judgment for a reading of the baseline's process, Space and primary
// window, and strict for any other reading.
SourceOverflowBaseline::Decision decide(const ActiveCanvasLayout& layout, const platform::Rect& viewport,
                                        const SourceOverflowBaseline* baseline, const CanvasCaptureScope& capture,
                                        uint64_t observedEpoch);

// The nine keys of the reading, and with a decision whether it preserved
// the source's visibility and how many overflowing windows it retained.
nlohmann::json evidence(const ActiveCanvasLayout& layout, const std::optional<SourceOverflowBaseline::Decision>& decision);

}  // namespace CanvasLayoutDecision
}  // namespace vantoro
