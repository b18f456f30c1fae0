// The capture start's last stage: the stream of the confirmed display, its
// configuration and first frame rate, what a started stream leaves behind
// (the window-layout monitor, the idle-sleep assertion) and the periodic
// layout check of a running capture.
#include <chrono>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/startup/NativeStartupIdentityChanged.h"
#include "native/App/media/FrameRates.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/Screens.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/TaskCompletion.h"

namespace vantoro {
namespace {

constexpr int64_t kUnknownScreenFrameRate = 60;
constexpr auto kLayoutInterval = std::chrono::milliseconds(1500);

// The highest refresh of the screen showing `display`.
int64_t screenFrameRate(uint32_t display) {
    for (const auto& screen : platform::Screens::screens()) {
        const auto number = screen.deviceDescription.find("NSScreenNumber");
        if (number != screen.deviceDescription.end() && number->is_number_unsigned() && number->get<uint64_t>() == display) {
            return screen.maximumFramesPerSecond;
        }
    }
    return kUnknownScreenFrameRate;
}

QCoro::Task<std::optional<platform::CaptureStreamError>> startCaptureOf(platform::ScreenCaptureStream& stream) {
    auto outcome = std::make_shared<std::optional<platform::CaptureStreamError>>();
    platform::TaskCompletion started;
    stream.startCapture([outcome, started](std::optional<platform::CaptureStreamError> error) mutable {
        *outcome = std::move(error);
        started.complete();
    });
    co_await started.wait();
    co_return *outcome;
}

}  // namespace

QCoro::Task<void> CaptureController::startStream(const CaptureStartRun& run, const ReadinessValue& value) {
    setStartFailureStage(89);
    if (!startStillValid(run, true)) throw platform::CancellationError();
    const uint32_t display = value.source.displayID;
    // The overflow baseline holds for this capture of this display only.
    if (sourceOverflow_) {
        auto surfaceUUID = platform::DisplayServices::uuid(run.captured);
        if (!surfaceUUID) throw NativeStartupIdentityChanged();
        sourceOverflow_->bindStream(run.generation, run.captured, std::move(*surfaceUUID));
    }
    rates_.setDisplayFrameRate(screenFrameRate(display));
    const auto configuration = streamConfiguration(value);
    geometry_.showStream(display, {value.source.width, value.source.height}, {configuration.width, configuration.height});
    auto stream = createStream(display, configuration);
    streamSlot_.install(stream, generation_, configuration);
    if (callbacks.displayChanged) callbacks.displayChanged(display);
    startDiagnosticMonitoring(display, stream, run.generation);
    if (!startStillValid(run, false)) throw platform::CancellationError();
    setStartFailureStage(9);
    const auto binding = streamSlot_.binding(*stream);
    if (!binding) throw platform::CancellationError();

    auto starting = startCaptureOf(*stream);
    const auto error = co_await std::move(starting);
    // Marks the start completed, and a stream the system stopped or could
    // not start as ended; it stays current for the stop to take down.
    streamSlot_.noteStartCompleted(*stream, error);
    if (error) {
        const auto failure = std::make_exception_ptr(platform::CaptureStreamFailure(*error));
        if (generation_ == run.generation) retainPrimaryFailure(failure, FailureOrigin::streamStart);
        std::rethrow_exception(failure);
    }
    if (generation_ != run.generation || streamSlot_.current() != stream || streamSlot_.proven(*binding)) {
        throw platform::CancellationError();
    }
    if (run.wantsVirtual && !nativeSpacesMode_ && !windows_.arrangementYielded()) {
        startLayoutMonitor(*streamSlot_.running(), run.generation, run.captured);
    }
    takeSessionAssertion();
}

platform::CaptureStreamConfiguration CaptureController::streamConfiguration(const ReadinessValue& value) {
    platform::CaptureStreamConfiguration configuration;
    configuration.width = static_cast<int32_t>(value.encodedWidth);
    configuration.height = static_cast<int32_t>(value.encodedHeight);
    const int64_t rate = applyFirstFrameRate();
    configuration.minimumFrameInterval = {1, static_cast<int32_t>(rate)};
    configuration.queueDepth = 3;
    configuration.pixelFormat = platform::CaptureStreamConfiguration::nv12VideoRange;
    configuration.showsCursor = true;
    configuration.capturesAudio = true;
    configuration.sampleRate = 48'000;
    configuration.channelCount = 2;
    configuration.excludesCurrentProcessAudio = true;
    return configuration;
}

int64_t CaptureController::applyFirstFrameRate() {
    const int64_t rate = chooseFrameRate();
    const auto bitrate = rates_.networkFrameBitrate();
    // In place before the first sample can arrive; without a compression
    // session the encoder's refusal changes nothing, so it is not reported.
    onVideoQueue<bool>([this, rate, bitrate] {
        path_.setFrameRate(rate);
        if (FrameRates::onLadder(rate)) {
            encoder_.setFrameRate(rate);
            try {
                encoder_.applyRate();
            } catch (...) {
            }
        }
        if (!bitrate || *bitrate > 0) {
            encoder_.setNetworkBitrate(bitrate);
            try {
                encoder_.applyRate();
            } catch (...) {
            }
        }
        return true;
    });
    return rate;
}

std::shared_ptr<CaptureController::Stream> CaptureController::createStream(
    uint32_t display, const platform::CaptureStreamConfiguration& configuration) {
    const std::weak_ptr<CaptureController*> alive = alive_;
    auto stream = Stream::create(display, configuration, [alive](Stream& stopped, const platform::CaptureStreamError& error) {
        if (const auto controller = alive.lock()) (*controller)->streamDidStop(stopped, error);
    });
    const auto output = [alive](Stream& from, const platform::CaptureSample& sample, platform::CaptureOutputType type) {
        if (const auto controller = alive.lock()) (*controller)->streamDidOutput(from, sample, type);
    };
    stream->addStreamOutput(platform::CaptureOutputType::screen, output, videoQueue_);
    stream->addStreamOutput(platform::CaptureOutputType::audio, output, audioQueue_);
    return stream;
}

void CaptureController::takeSessionAssertion() {
    if (const auto owner = streamSlot_.running()) owner->sleepAssertion().take();
}

void CaptureController::startLayoutMonitor(CaptureStream& owner, int64_t generation, uint32_t display) {
    std::weak_ptr<CaptureController*> alive = alive_;
    std::weak_ptr<Stream> watched = owner.stream();
    owner.monitors().beginLayoutCheck(
        platform::MainTask::start([alive, generation, watched, display](platform::CancellationToken token) {
            return watchLayout(alive, generation, watched, display, token);
        }));
}

CaptureController* CaptureController::layoutMonitorOwner(const std::weak_ptr<CaptureController*>& alive, int64_t generation,
                                                         const std::weak_ptr<Stream>& watched) {
    const auto controller = alive.lock();
    const auto stream = watched.lock();
    if (!controller || !stream) return nullptr;
    CaptureController* self = *controller;
    return self->generation_ == generation && self->streamSlot_.current() == stream ? self : nullptr;
}

QCoro::Task<void> CaptureController::watchLayout(std::weak_ptr<CaptureController*> alive, int64_t generation,
                                                 std::weak_ptr<Stream> watched, uint32_t display,
                                                 platform::CancellationToken token) {
    while (!token.isCancelled()) {
        try {
            auto sleeping = platform::Clock::current().pause(kLayoutInterval, token);
            co_await std::move(sleeping);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        CaptureController* self = layoutMonitorOwner(alive, generation, watched);
        if (!self) co_return;
        try {
            auto refreshing = self->refreshLayout(display, generation, watched.lock());
            co_await std::move(refreshing);
        } catch (const platform::CancellationError&) {
            // Discovery gave way; the monitor goes on while its capture does.
            continue;
        } catch (...) {
            if (CaptureController* owner = layoutMonitorOwner(alive, generation, watched)) {
                owner->report(CaptureStartTexts::arrangementStopped);
            }
            co_return;
        }
        self = layoutMonitorOwner(alive, generation, watched);
        if (!self || self->windows_.arrangementYielded()) co_return;
    }
}

}  // namespace vantoro
