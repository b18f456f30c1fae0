// Frame rate and bitrate from the viewer's and the network's reports. The
// caps live on the main thread; the frame rate in force, the pacing and the
// encoder's settings on the video queue, changed only by blocks queued there.
#include "native/App/capture/CaptureController.h"
#include "native/App/media/FrameRates.h"
#include "native/App/pairing/MacError.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro {
namespace {

std::optional<int64_t> mappedRefresh(int64_t hertz) {
    if (hertz >= 100) return 120;
    if (hertz >= 40) return 60;
    if (hertz >= 20) return 30;
    return std::nullopt;
}

}  // namespace

void CaptureController::keyframe() {
    videoQueue_.async([this] { encoder_.requestKeyframe(); });
}

void CaptureController::setViewerRefresh(int64_t hertz) {
    if (!rates_.feedbackRate().local) {
        rates_.setViewerRefresh(std::nullopt);
        return applyFrameRate();
    }
    const auto mapped = mappedRefresh(hertz);
    if (!mapped || !rates_.setViewerRefresh(mapped)) return;
    applyFrameRate();
}

void CaptureController::noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded) {
    const double at = platform::Clock::current().uptimeSeconds();
    rates_.noteViewerReport(lossPermille, queueMs, rttMs, decoded, at);
    videoStats_.value("feedbackKbps", rates_.feedbackRate().rate / 1000, at);
    if (rates_.lastEstimate() > 0) setNetworkBitrate(rates_.lastEstimate());
}

void CaptureController::setViewerFrameRate(int64_t framesPerSecond) {
    if (!FrameRates::onLadder(framesPerSecond)) return;
    rates_.setViewerFrameRate(framesPerSecond);
    applyFrameRate();
}

void CaptureController::setNetworkBitrate(int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0) return;
    rates_.noteEstimate(bitsPerSecond);
    const double at = platform::Clock::current().uptimeSeconds();
    if (!rates_.feedbackRate().local) {
        // A relayed or unknown path: the estimate is not used.
        const bool wasUsed = rates_.dropNetworkRate();
        videoStats_.value("estimateKbps", bitsPerSecond / 1000, at);
        videoStats_.value("effectiveKbps", 0, at);
        if (wasUsed) {
            videoQueue_.async([this, stream = streamSlot_.current()] {
                encoder_.setNetworkBitrate(std::nullopt);
                applyEncoderRate(stream);
            });
        }
        return applyFrameRate();
    }
    const int64_t effective = rates_.useNetworkRate(bitsPerSecond);
    videoStats_.value("estimateKbps", bitsPerSecond / 1000, at);
    videoStats_.value("effectiveKbps", effective / 1000, at);
    const auto [total, frameRate] = onVideoQueue<std::pair<int64_t, int64_t>>([this] {
        return std::pair{encoder_.counters().encodedBytes, path_.frameRate()};
    });
    rates_.noteProduced(total, effective, frameRate, at);
    videoQueue_.async([this, effective, stream = streamSlot_.current()] {
        encoder_.setNetworkBitrate(effective);
        applyEncoderRate(stream);
    });
    applyFrameRate();
}

void CaptureController::setLocalPath(bool local) {
    rates_.setLocalPath(local);
    // A local path budgets bytes and keeps quality fixed; a relayed one the reverse.
    videoQueue_.async([this, local] {
        encoder_.setMotionAdaptive(!local);
        path_.setOffNetwork(!local);
    });
    if (rates_.lastEstimate() > 0) setNetworkBitrate(rates_.lastEstimate());
}

void CaptureController::resetFrameRates() {
    rates_.resetForSession();
    videoQueue_.async([this] {
        path_.resetPacing();
        encoder_.setMotionAdaptive(true);
    });
    setFrameRate(60);
}

void CaptureController::noteUserInteraction() { windows_.noteUserInteraction(); }

int64_t CaptureController::chooseFrameRate() {
    const double at = platform::Clock::current().uptimeSeconds();
    if (rates_.liftExpiredHighRateCap(at)) videoQueue_.async([this] { path_.resetHighRateGuard(); });
    return rates_.allowedFrameRate();
}

void CaptureController::applyFrameRate() {
    const int64_t rate = chooseFrameRate();
    videoQueue_.async([this, refresh = rates_.cadenceRefresh()] { path_.setCadenceRefresh(refresh); });
    if (rate != frameRate()) setFrameRate(rate);
}

void CaptureController::setFrameRate(int64_t rate) {
    if (!FrameRates::onLadder(rate)) return;
    auto current = streamSlot_.current();
    videoQueue_.async([this, rate, current] {
        path_.setFrameRate(rate);
        encoder_.setFrameRate(rate);
        applyEncoderRate(current);
    });
    // Stream updates go out one at a time, in the order asked.
    if (const auto running = streamSlot_.running()) running->askFrameRate(rate);
    runNextRateUpdate();
}

void CaptureController::runNextRateUpdate() {
    const auto running = streamSlot_.running();
    if (!running) return;
    // An answer given at once may end this stream's turn.
    while (streamSlot_.running() == running) {
        const auto configuration = running->nextRateUpdate();
        if (!configuration) return;
        const auto& stream = running->stream();
        std::weak_ptr<CaptureController*> alive = alive_;
        stream->updateConfiguration(*configuration, [alive, running](std::optional<platform::CaptureStreamError> error) {
            const auto controller = alive.lock();
            if (!controller) return;
            CaptureController& self = **controller;
            if (error && self.isCurrent(running->stream().get())) self.report(frameRateChangeText);
            running->rateUpdateAnswered();
            self.runNextRateUpdate();
        });
    }
}

void CaptureController::applyEncoderRate(const std::shared_ptr<Stream>& stream) {
    try {
        encoder_.applyRate();
    } catch (const MacError& error) {
        if (stream) onMain(*stream, [this, text = error.text()] { report(text); });
    }
}

}  // namespace vantoro
