#include "native/App/capture/stop/CaptureCleanupEvidence.h"

#include <string>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"

namespace vantoro {

void CaptureCleanupEvidence::recordObservation(const NativeFullscreenObservation& observation) {
    numeric["cleanupFrameObserved"] = observation.sourceObserved ? 1 : 0;
    const auto put = [this](const char* prefix, const Rect& rect) {
        const std::string name = prefix;
        numeric[name + "X"] = rect.x;
        numeric[name + "Y"] = rect.y;
        numeric[name + "Width"] = rect.width;
        numeric[name + "Height"] = rect.height;
    };
    put("cleanupFrame", observation.frame);
    put("cleanupViewport", observation.viewport);
    put("fullFrame", observation.frame);
    put("fullViewport", observation.viewport);
}

}  // namespace vantoro
