#include "platform/screencapture/ShareableContent.h"

#include <cmath>

#include "platform/screencapture/CaptureStreamError.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

// The user declined the screen-recording permission.
constexpr int32_t kUserDeclined = -3801;

ShareableContent listed(const nlohmann::json& value) {
    ShareableContent content;
    for (const auto& item : value.at("displays")) {
        content.displays.push_back({item.at("displayID").get<uint32_t>(), item.at("width").get<int32_t>(),
                                    item.at("height").get<int32_t>(), item.value("frame", Rect{})});
    }
    return content;
}

}  // namespace

ShareableContent ShareableContent::current() {
    const auto call = sim::SimulatedOperation::call("screenCaptureShareableContent");
    if (!call) throw CaptureStreamError{CaptureStreamError::streamDomain, kUserDeclined};
    if (sim::SimulatedOperation::failed(*call)) {
        throw CaptureStreamError{CaptureStreamError::streamDomain, sim::SimulatedOperation::errorCode(*call, kUserDeclined)};
    }
    if (!call->state->permissions.screenRecording) throw CaptureStreamError{CaptureStreamError::streamDomain, kUserDeclined};
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return listed(*value);
    ShareableContent content;
    for (const auto& display : call->state->displays) {
        if (display.mirrorOf) continue;
        content.displays.push_back({display.id, static_cast<int32_t>(std::lround(display.bounds.width)),
                                    static_cast<int32_t>(std::lround(display.bounds.height)), display.bounds});
    }
    return content;
}

}  // namespace vantoro::platform
