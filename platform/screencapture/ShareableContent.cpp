#include "platform/screencapture/ShareableContent.h"

#include <cmath>

#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/DeferredReply.h"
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

ShareableContent read(const sim::SimState& state) {
    ShareableContent content;
    for (const auto& display : state.displays) {
        if (display.mirrorOf) continue;
        content.displays.push_back({display.id, static_cast<int32_t>(std::lround(display.bounds.width)),
                                    static_cast<int32_t>(std::lround(display.bounds.height)), display.bounds});
    }
    for (const auto& window : state.windows) {
        const auto owner = state.app(window.ownerPid) ? std::optional(window.ownerPid) : std::nullopt;
        content.windows.push_back({window.number, window.frame, owner});
    }
    return content;
}

ShareableContent answered(const std::optional<sim::SimCall>& call) {
    if (!call) throw CaptureStreamError{CaptureStreamError::streamDomain, kUserDeclined};
    if (sim::SimulatedOperation::failed(*call)) {
        throw CaptureStreamError{CaptureStreamError::streamDomain, sim::SimulatedOperation::errorCode(*call, kUserDeclined)};
    }
    if (!call->state->permissions.screenRecording) throw CaptureStreamError{CaptureStreamError::streamDomain, kUserDeclined};
    if (const auto* value = sim::SimulatedOperation::returned(*call); value && value->contains("displays")) return listed(*value);
    return read(*call->state);
}

}  // namespace

ShareableContent ShareableContent::current() { return answered(sim::SimulatedOperation::call("screenCaptureShareableContent")); }

void ShareableContent::request(Completion completion) {
    const auto call = sim::SimulatedOperation::call("screenCaptureShareableContent");
    const DeferredReply reply = call ? deferredReply(sim::SimulatedOperation::returned(*call)) : DeferredReply::answer;
    if (reply == DeferredReply::silent) return;
    std::optional<ShareableContent> content;
    std::optional<CaptureStreamError> error;
    if (reply == DeferredReply::answer) {
        try {
            content = answered(call);
        } catch (const CaptureStreamError& refused) {
            error = refused;
        }
    }
    replyLater([completion = std::move(completion), content = std::move(content), error]() { completion(content, error); });
}

}  // namespace vantoro::platform
