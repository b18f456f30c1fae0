#include "native/App/capture/start/CaptureGeometry.h"

#include <cmath>

#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

// How the planned canvas relates to what the viewer asked for.
enum class CanvasFit { noPlan, originalDisplay, originalAspect, requestedAspect };

CanvasFit fitOf(const std::optional<SourcePreservingCanvasPlan>& plan) {
    if (!plan) return CanvasFit::noPlan;
    if (plan->mode == SourcePreservingCanvasPlan::Mode::originalDisplay) return CanvasFit::originalDisplay;
    const double planned = static_cast<double>(plan->width) / static_cast<double>(plan->height);
    const double requested = static_cast<double>(plan->requestedWidth) / static_cast<double>(plan->requestedHeight);
    // A comparison that is not a number (a zero side) counts as limited.
    const bool same = std::fabs(planned - requested) <= CaptureGeometry::kAspectTolerance;
    return same ? CanvasFit::requestedAspect : CanvasFit::originalAspect;
}

const char* policyOf(CanvasFit fit) {
    switch (fit) {
        case CanvasFit::noPlan: return "requested-phone-hidpi";
        case CanvasFit::originalDisplay: return "original-display-fallback";
        case CanvasFit::originalAspect: return "original-aspect-fallback";
        case CanvasFit::requestedAspect: return "compatibility-source-dimensions-preserved";
    }
    return "requested-phone-hidpi";
}

}  // namespace

std::optional<platform::Size> CaptureGeometry::originalSourceSize() const {
    return originalSource_ ? std::optional(originalSource_->size()) : std::nullopt;
}

bool CaptureGeometry::keepsOriginalDisplay() const {
    return canvasPlan_ && canvasPlan_->mode == SourcePreservingCanvasPlan::Mode::originalDisplay;
}

void CaptureGeometry::forgetSource() {
    originalSource_.reset();
    canvasPlan_.reset();
}

void CaptureGeometry::showStream(uint32_t display, Pixels source, Pixels encoded) {
    display_ = display;
    source_ = source;
    encoded_ = encoded;
}

nlohmann::ordered_json CaptureGeometry::metadata() const {
    const auto bounds = display_ == 0 ? std::nullopt : platform::DisplayServices::bounds(display_);
    const CanvasFit fit = fitOf(canvasPlan_);
    nlohmann::ordered_json report;
    report["sourceWidth"] = source_.width;
    report["sourceHeight"] = source_.height;
    report["logicalWidth"] = bounds ? bounds->width : 0.0;
    report["logicalHeight"] = bounds ? bounds->height : 0.0;
    report["encodedWidth"] = encoded_.width;
    report["encodedHeight"] = encoded_.height;
    report["desktopScale"] = desktopScale_;
    report["fullDisplayFilter"] = true;
    report["sourceFitLimited"] = fit == CanvasFit::originalDisplay || fit == CanvasFit::originalAspect;
    report["sourceCanvasPolicy"] = policyOf(fit);
    if (const auto original = originalSourceSize()) {
        report["originalLogicalWidth"] = original->width;
        report["originalLogicalHeight"] = original->height;
    } else {
        report["originalLogicalWidth"] = 0;
        report["originalLogicalHeight"] = 0;
    }
    report["activeLayout"] = activeCanvasEvidence_;
    return report;
}

}  // namespace vantoro
