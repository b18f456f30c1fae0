#include "platform/screencapture/ScreenshotManager.h"

#include "platform/screencapture/CaptureFrameInfo.h"
#include "platform/screencapture/DeferredReply.h"
#include "platform/sim/ScreenPicture.h"
#include "platform/sim/SimulatedOperation.h"
#include "platform/tasks/Clock.h"

namespace vantoro::platform::ScreenshotManager {
namespace {

// The user declined the screen-recording permission.
constexpr int32_t kUserDeclined = -3801;

CaptureStreamError streamError(int64_t code) { return CaptureStreamError{CaptureStreamError::streamDomain, code}; }

// The picture the call's machine shows through `filter`, or the error that stops it.
std::pair<std::optional<CaptureSample>, std::optional<CaptureStreamError>> taken(
    const sim::SimCall& call, const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration) {
    if (sim::SimulatedOperation::failed(call))
        return {std::nullopt, streamError(sim::SimulatedOperation::errorCode(call, kUserDeclined))};
    if (!call.state->permissions.screenRecording) return {std::nullopt, streamError(kUserDeclined)};
    const auto* display = call.state->display(filter.display.displayID);
    const auto picture = sim::ScreenPicture::of(*call.state, filter.display.displayID, configuration.width, configuration.height,
                                                configuration.showsCursor, filter.excludedWindows);
    if (!display || !picture) return {std::nullopt, streamError(CaptureStreamError::failedToStart)};
    CaptureSample sample;
    sample.presentationTime = {static_cast<int64_t>(Clock::current().uptimeNanoseconds()), 1'000'000'000};
    sample.attachments = CaptureFrameInfo::of(display->bounds, display->mode, configuration.width, CaptureSample::complete);
    sample.imageBuffer = picture->render();
    return {std::move(sample), std::nullopt};
}

}  // namespace

void captureSampleBuffer(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                         Completion completion) {
    const auto call = sim::SimulatedOperation::call("screenCaptureScreenshot");
    if (!call) return replyLater([completion = std::move(completion)] { completion(std::nullopt, streamError(kUserDeclined)); });
    const DeferredReply reply = deferredReply(sim::SimulatedOperation::returned(*call));
    if (reply == DeferredReply::silent) return;
    if (reply == DeferredReply::empty)
        return replyLater([completion = std::move(completion)] { completion(std::nullopt, std::nullopt); });
    auto [sample, error] = taken(*call, filter, configuration);
    replyLater([completion = std::move(completion), sample = std::move(sample), error = error] { completion(sample, error); });
}

}  // namespace vantoro::platform::ScreenshotManager
