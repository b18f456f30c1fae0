#include "native/App/capture/start/CaptureStartEvidence.h"

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

void CaptureStartEvidence::beginBaselineRead() { numeric_ = {{"baselinePhase", 1}}; }

void CaptureStartEvidence::recordBaselineTaken(size_t windowCount) {
    numeric_["baselinePhase"] = 2;
    numeric_["baselineWindowCount"] = windowCount;
}

void CaptureStartEvidence::beginRequiredLayout() { numeric_ = {{"layoutRequired", 1}, {"layoutObserved", 0}}; }

void CaptureStartEvidence::beginReadinessSample(int64_t width, int64_t height, int64_t scale) {
    numeric_ = {{"requestedWidth", width}, {"requestedHeight", height}, {"requestedScale", scale}};
}

void CaptureStartEvidence::recordSource(const NativeFullscreenSource& source) {
    numeric_["sourcePID"] = source.window.pid;
    numeric_["sourceWindow"] = source.window.id;
    numeric_["sourceBirth"] = source.window.processEpoch;
    numeric_["sourceSpace"] = source.space;
}

void CaptureStartEvidence::recordFullscreenObservation(const NativeFullscreenObservation& observation) {
    numeric_["fullFrameX"] = observation.frame.x;
    numeric_["fullFrameY"] = observation.frame.y;
    numeric_["fullFrameWidth"] = observation.frame.width;
    numeric_["fullFrameHeight"] = observation.frame.height;
    numeric_["fullViewportX"] = observation.viewport.x;
    numeric_["fullViewportY"] = observation.viewport.y;
    numeric_["fullViewportWidth"] = observation.viewport.width;
    numeric_["fullViewportHeight"] = observation.viewport.height;
}

void CaptureStartEvidence::recordCaptureDisplayCount(size_t count) { numeric_["sckDisplayCount"] = count; }

void CaptureStartEvidence::recordTargetMissing() { numeric_["targetPresent"] = 0; }

void CaptureStartEvidence::recordTarget(int64_t width, int64_t height) {
    numeric_["targetPresent"] = 1;
    numeric_["sckWidth"] = width;
    numeric_["sckHeight"] = height;
}

void CaptureStartEvidence::recordLayoutRequired(bool required) { numeric_["layoutRequired"] = required ? 1 : 0; }

void CaptureStartEvidence::recordMinimumSize(const platform::Size& minimum, const platform::Rect& viewport) {
    numeric_["minimumWidth"] = minimum.width;
    numeric_["minimumHeight"] = minimum.height;
    numeric_["currentCGWidth"] = viewport.width;
    numeric_["currentCGHeight"] = viewport.height;
}

void CaptureStartEvidence::recordEncodedSize(int64_t width, int64_t height) {
    numeric_["encodedWidth"] = width;
    numeric_["encodedHeight"] = height;
}

void CaptureStartEvidence::recordLayoutUnobserved() { numeric_["layoutObserved"] = 0; }

void CaptureStartEvidence::recordLayout(const ActiveCanvasLayout& layout, const platform::Rect& viewport) {
    numeric_["layoutObserved"] = 1;
    numeric_["layoutCompatible"] = layout.compatible ? 1 : 0;
    numeric_["layoutContained"] = layout.contained ? 1 : 0;
    numeric_["layoutPID"] = layout.pid;
    numeric_["layoutBirth"] = layout.birth;
    numeric_["layoutWindow"] = layout.window;
    numeric_["layoutCGWidth"] = layout.cgWidth;
    numeric_["layoutAXWidth"] = layout.axWidth;
    // For the record only: the first examined window whose window-server or
    // Accessibility frame reaches beyond the viewport grown by a point.
    const platform::Rect grown{viewport.x - 1, viewport.y - 1, viewport.width + 2, viewport.height + 2};
    const auto inside = [&grown](const platform::Rect& frame) {
        return frame.x >= grown.x && frame.y >= grown.y && frame.x + frame.width <= grown.x + grown.width &&
               frame.y + frame.height <= grown.y + grown.height;
    };
    for (const auto& frame : layout.examinedFrames) {
        if (inside(frame.cg) && inside(frame.ax)) continue;
        numeric_["outsideWindow"] = frame.window;
        numeric_["outsideCGX"] = frame.cg.x;
        numeric_["outsideCGY"] = frame.cg.y;
        numeric_["outsideCGWidth"] = frame.cg.width;
        numeric_["outsideCGHeight"] = frame.cg.height;
        numeric_["outsideAXX"] = frame.ax.x;
        numeric_["outsideAXY"] = frame.ax.y;
        numeric_["outsideAXWidth"] = frame.ax.width;
        numeric_["outsideAXHeight"] = frame.ax.height;
        return;
    }
}

void CaptureStartEvidence::recordBaselineDecision(const SourceOverflowBaseline::Decision& decision) {
    numeric_["baselinePhase"] = 3;
    numeric_["baselineAccepted"] = decision.reason == SourceOverflowBaseline::Reason::accepted ? 1 : 0;
    numeric_["baselineRetained"] = decision.retained;
    numeric_["baselineFailedWindow"] = decision.window;
    numeric_["baselineReason"] = static_cast<int64_t>(decision.reason);
}

void CaptureStartEvidence::recordPreservePhase(int64_t phase) { numeric_["preservePhase"] = phase; }

}  // namespace vantoro
