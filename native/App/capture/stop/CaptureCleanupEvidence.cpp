#include "native/App/capture/stop/CaptureCleanupEvidence.h"

#include <string>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"

namespace vantoro {

void CaptureCleanupEvidence::forgetAccessibilityReads() {
    numeric_.erase("cleanupAXSite");
    numeric_.erase("cleanupAXCheck");
}

void CaptureCleanupEvidence::recordResolverFields(const std::map<std::string, int64_t>& fields) {
    for (const auto& [key, value] : fields) numeric_[key] = value;
}

void CaptureCleanupEvidence::recordObservation(const NativeFullscreenObservation& observation) {
    numeric_["cleanupFrameObserved"] = observation.sourceObserved ? 1 : 0;
    const auto put = [this](const char* prefix, const Rect& rect) {
        const std::string name = prefix;
        numeric_[name + "X"] = rect.x;
        numeric_[name + "Y"] = rect.y;
        numeric_[name + "Width"] = rect.width;
        numeric_[name + "Height"] = rect.height;
    };
    put("cleanupFrame", observation.frame);
    put("cleanupViewport", observation.viewport);
    put("fullFrame", observation.frame);
    put("fullViewport", observation.viewport);
}

}  // namespace vantoro
