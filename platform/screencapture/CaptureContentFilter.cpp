#include "platform/screencapture/CaptureContentFilter.h"

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {

CaptureContentFilter CaptureContentFilter::ofDisplay(const CaptureDisplay& display, std::vector<uint32_t> excluding) {
    CaptureContentFilter filter{display, std::move(excluding)};
    filter.contentRect = {0, 0, static_cast<double>(display.width), static_cast<double>(display.height)};
    const auto call = sim::SimulatedOperation::call("screenCaptureContentFilter");
    if (!call) return filter;
    if (const auto* machine = call->state->display(display.displayID)) {
        filter.contentRect = {0, 0, machine->bounds.width, machine->bounds.height};
        if (machine->mode.pointWidth > 0) {
            filter.pointPixelScale = static_cast<float>(machine->mode.pixelWidth) / static_cast<float>(machine->mode.pointWidth);
        }
    }
    if (const auto* value = sim::SimulatedOperation::returned(*call); value && value->is_object()) {
        filter.includesMenuBar = value->value("includesMenuBar", filter.includesMenuBar);
        filter.contentRect = value->value("contentRect", filter.contentRect);
        filter.pointPixelScale = value->value("pointPixelScale", filter.pointPixelScale);
    }
    return filter;
}

}  // namespace vantoro::platform
