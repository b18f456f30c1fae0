#include "platform/mac/ScreenCaptureAccess.h"

#include "platform/mac/SimulatedOperation.h"

namespace vantoro::platform::ScreenCaptureAccess {

bool preflight() {
    const auto call = SimulatedOperation::call("screenCapturePreflight");
    if (!call || SimulatedOperation::failed(*call)) return false;
    if (const auto* value = SimulatedOperation::returned(*call)) return value->is_boolean() && value->get<bool>();
    return call->state->permissions.screenRecording;
}

}  // namespace vantoro::platform::ScreenCaptureAccess
