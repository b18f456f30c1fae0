#include "native/App/activelayout/CanvasCaptureScope.h"
#include "native/App/activelayout/CanvasLayoutDecision.h"
#include "native/App/capture/CaptureController.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {

namespace {

namespace Displays = platform::DisplayServices;

}  // namespace

SourceOverflowBaseline::Decision CaptureController::canvasLayoutDecision(const ActiveCanvasLayout& layout,
                                                                         uint64_t observedEpoch) const {
    const uint32_t shown = geometry_.display();
    const platform::Rect viewport = Displays::bounds(shown).value_or(platform::Rect{});
    CanvasCaptureScope running;
    running.streamRunning = streamSlot_.current() != nullptr;
    running.scope = sourceOverflow_ ? sourceOverflow_->scope() : std::nullopt;
    running.generation = generation_;
    running.physical = virtual_ ? virtual_->physicalDisplayID() : shown;
    running.physicalUUID = Displays::uuid(running.physical);
    running.surface = shown;
    running.surfaceUUID = Displays::uuid(shown);
    running.interaction = windows_.interactionRevision();
    if (virtual_) {
        running.preimage = virtual_->ownedDisplayPreimageMatches() ? CanvasCaptureScope::Preimage::matches
                                                                   : CanvasCaptureScope::Preimage::differs;
    }
    const SourceOverflowBaseline* baseline = sourceOverflow_ ? &sourceOverflow_->baseline() : nullptr;
    return CanvasLayoutDecision::decide(layout, viewport, baseline, running, observedEpoch);
}

void CaptureController::noteCanvasLayout(const ActiveCanvasLayout& layout,
                                         const std::optional<SourceOverflowBaseline::Decision>& decision) {
    geometry_.noteCanvasEvidence(CanvasLayoutDecision::evidence(layout, decision));
}

}  // namespace vantoro
