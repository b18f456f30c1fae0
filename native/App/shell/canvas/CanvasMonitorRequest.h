#pragma once

#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/canvas/CaptureViewportRequests.h"

namespace vantoro::shell::CanvasMonitorRequest {

// What a restart of the canvas monitor asks the capture start for, rebuilt
// from the viewer's requests on every tick: "width", "height", "scale" (2
// when the viewer named none) and "virtual".
nlohmann::json of(const CaptureViewportRequests& viewport);

// The viewer's part of the canvas the monitor offers for `request`: its
// sides, and the scale the running capture streams at, which is the display
// request's "scale" when it is 1 or 2 (a start retried at scale 2 records
// that scale there, while the viewer's request keeps its 1), else the
// request's. So a canvas already in force is never asked for again.
CaptureCanvasIntent offered(const nlohmann::json& request, const nlohmann::json& displayRequest);

}  // namespace vantoro::shell::CanvasMonitorRequest
