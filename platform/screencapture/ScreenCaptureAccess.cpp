#include "platform/screencapture/ScreenCaptureAccess.h"

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::ScreenCaptureAccess {

bool preflight() {
    const auto call = sim::SimulatedOperation::call("screenCapturePreflight");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return value->is_boolean() && value->get<bool>();
    return call->state->permissions.screenRecording;
}

bool request() {
    const auto call = sim::SimulatedOperation::call("screenCaptureRequest");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    return call->state->permissions.screenRecording;
}

}  // namespace vantoro::platform::ScreenCaptureAccess
