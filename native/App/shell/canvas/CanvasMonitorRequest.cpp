#include "native/App/shell/canvas/CanvasMonitorRequest.h"

#include "native/App/shell/session/HelperEventMembers.h"

namespace vantoro::shell::CanvasMonitorRequest {

nlohmann::json of(const CaptureViewportRequests& viewport) {
    return nlohmann::json{{"width", viewport.initialWidth},
                          {"height", viewport.initialHeight},
                          {"scale", viewport.scale.value_or(2)},
                          {"virtual", viewport.virtual_ == true}};
}

CaptureCanvasIntent offered(const nlohmann::json& request, const nlohmann::json& displayRequest) {
    using Members = HelperEventMembers;
    CaptureCanvasIntent intent;
    intent.width = Members::integer(request, "width").value_or(0);
    intent.height = Members::integer(request, "height").value_or(0);
    const auto running = Members::integer(displayRequest, "scale");
    if (running == 1 || running == 2) {
        intent.scale = *running;
    } else {
        intent.scale = Members::integer(request, "scale") == 2 ? 2 : 1;
    }
    return intent;
}

}  // namespace vantoro::shell::CanvasMonitorRequest
