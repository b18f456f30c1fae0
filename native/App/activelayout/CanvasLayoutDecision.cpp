#include "native/App/activelayout/CanvasLayoutDecision.h"

#include <algorithm>

namespace vantoro::CanvasLayoutDecision {

namespace {

bool ofBaseline(const ActiveCanvasLayout& layout, const SourceOverflowBaseline::Binding& binding) {
    const bool primaryExamined = std::any_of(layout.examinedFrames.begin(), layout.examinedFrames.end(),
                                             [&](const auto& frame) { return frame.window == binding.primary; });
    return layout.pid == binding.pid && layout.birth == binding.birth && layout.space == binding.space && primaryExamined;
}

}  // namespace

SourceOverflowBaseline::Decision decide(const ActiveCanvasLayout& layout, const platform::Rect& viewport,
                                        const SourceOverflowBaseline* baseline, const CanvasCaptureScope& capture,
                                        uint64_t observedEpoch) {
    if (!baseline) return SourceOverflowBaseline::strict(layout, viewport);
    if (!capture.holds(observedEpoch)) {
        return SourceOverflowBaseline::Decision::refused(SourceOverflowBaseline::Reason::scope, baseline->binding().primary);
    }
    if (!ofBaseline(layout, baseline->binding())) return SourceOverflowBaseline::strict(layout, viewport);
    return baseline->evaluate(layout, viewport, SourceOverflowBaseline::Phase::monitoring);
}

nlohmann::json evidence(const ActiveCanvasLayout& layout, const std::optional<SourceOverflowBaseline::Decision>& decision) {
    nlohmann::json record{{"pid", layout.pid},
                          {"birth", layout.birth},
                          {"window", layout.window},
                          {"compatibility", layout.compatible},
                          {"contained", layout.contained},
                          {"cgWidth", layout.cgWidth},
                          {"axWidth", layout.axWidth},
                          {"overflowWidth", layout.requiredWidth},
                          {"overflowHeight", layout.requiredHeight}};
    if (decision) {
        record["sourceVisibilityPreserved"] = decision->visibilityPreserved;
        record["originalOverflowWindowsRetained"] = decision->retained;
    }
    return record;
}

}  // namespace vantoro::CanvasLayoutDecision
