#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {
namespace {

NativeDiagnosticFrameTarget::Phase diagnosticPhase(IntentPhase phase) {
    switch (phase) {
        case IntentPhase::prepared: return NativeDiagnosticFrameTarget::Phase::prepared;
        case IntentPhase::effectUnknown: return NativeDiagnosticFrameTarget::Phase::effectUnknown;
        default: return NativeDiagnosticFrameTarget::Phase::settled;
    }
}

}  // namespace

std::pair<Snapshot, std::map<Window, FrameBox>> NativeSpacesSession::localRestorationObservation(
    const std::set<Window>& windows) {
    Snapshot snapshot = adapter_->snapshot();
    std::map<Window, FrameBox> frames;
    for (const Window& window : windows) frames.emplace(window, FrameBox::from(adapter_->frame(window)));
    return {std::move(snapshot), std::move(frames)};
}

NativeSpacesSession::FrameReadback NativeSpacesSession::localFrameReadback() const {
    return [adapter = adapter_](const Window& window) { return adapter->frame(window); };
}

std::vector<NativeDiagnosticFrameTarget> NativeSpacesSession::diagnosticFrameTargets(uint64_t space) const {
    std::vector<NativeDiagnosticFrameTarget> targets;
    for (const FrameIntent& intent : journal_.frameIntents()) {
        targets.push_back({intent.window, intent.space, intent.requested.rect(), diagnosticPhase(intent.phase), intent.restored});
    }
    return NativeDiagnosticFrameTarget::newest(targets, space);
}

}  // namespace vantoro
