#include "platform/screencapture/ScreenCaptureStream.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/screencapture/CaptureFrameInfo.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"
#include "platform/sim/CaptureSound.h"
#include "platform/sim/ScreenPicture.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

constexpr std::chrono::seconds kConsumerWait{1};
// Audio is handed over for at most this long at once, however late a tick is.
constexpr double kLongestAudioSeconds = 0.1;

CaptureStreamError streamError(int64_t code) { return {CaptureStreamError::streamDomain, code}; }

void complete(const ScreenCaptureStream::Completion& completion, std::optional<CaptureStreamError> error) {
    if (completion) MainQueue::async([completion, error] { completion(error); });
}

std::optional<CaptureStreamError> failure(std::string_view operation, int64_t fallback) {
    const auto call = sim::SimulatedOperation::call(operation);
    if (!call) return streamError(fallback);
    if (sim::SimulatedOperation::failed(*call)) return streamError(sim::SimulatedOperation::errorCode(*call, fallback));
    return std::nullopt;
}

std::vector<uint8_t> bytesOf(const std::vector<float>& plane) {
    std::vector<uint8_t> bytes(plane.size() * sizeof(float));
    std::memcpy(bytes.data(), plane.data(), bytes.size());
    return bytes;
}

}  // namespace

struct ScreenCaptureStream::Picture {
    sim::ScreenPicture picture;
};

std::shared_ptr<ScreenCaptureStream> ScreenCaptureStream::create(uint32_t display, CaptureStreamConfiguration configuration,
                                                                 StopHandler stopped) {
    return std::shared_ptr<ScreenCaptureStream>(new ScreenCaptureStream(display, configuration, std::move(stopped)));
}

ScreenCaptureStream::ScreenCaptureStream(uint32_t display, CaptureStreamConfiguration configuration, StopHandler stopped)
    : display_(display), stopped_(std::move(stopped)), configuration_(configuration) {}

ScreenCaptureStream::~ScreenCaptureStream() { ticker_.cancel(); }

void ScreenCaptureStream::addStreamOutput(CaptureOutputType type, OutputHandler handler, SerialQueue& queue) {
    std::lock_guard lock(lock_);
    (type == CaptureOutputType::screen ? screen_ : audio_) = Output{std::move(handler), &queue};
}

CaptureStreamConfiguration ScreenCaptureStream::configuration() const {
    std::lock_guard lock(lock_);
    return configuration_;
}

bool ScreenCaptureStream::running() const {
    std::lock_guard lock(lock_);
    return running_;
}

void ScreenCaptureStream::startCapture(Completion completion) {
    auto error = failure("screenCaptureStreamStart", CaptureStreamError::failedToStart);
    if (!error && !sim::SimulatedMac::open().read().display(display_)) error = streamError(CaptureStreamError::failedToStart);
    {
        std::lock_guard lock(lock_);
        if (!error && running_) error = streamError(CaptureStreamError::failedToStart);
        if (!error) running_ = true;
    }
    if (!error) {
        std::weak_ptr<ScreenCaptureStream> weak = weak_from_this();
        ticker_ = MainTask::start([weak](CancellationToken token) -> QCoro::Task<void> {
            if (auto self = weak.lock()) co_await self->run(token);
        });
    }
    complete(completion, error);
}

void ScreenCaptureStream::stopCapture(Completion completion) {
    auto error = failure("screenCaptureStreamStop", CaptureStreamError::failedToStop);
    {
        std::lock_guard lock(lock_);
        if (!error && !running_) error = streamError(CaptureStreamError::failedToStop);
        if (!error) running_ = false;
    }
    if (!error) ticker_.cancel();
    complete(completion, error);
}

void ScreenCaptureStream::updateConfiguration(CaptureStreamConfiguration configuration, Completion completion) {
    const auto error = failure("screenCaptureStreamUpdate", CaptureStreamError::failedToStart);
    if (!error) {
        std::lock_guard lock(lock_);
        configuration_ = configuration;
    }
    complete(completion, error);
}

double ScreenCaptureStream::frameInterval() const {
    std::lock_guard lock(lock_);
    const auto interval = configuration_.minimumFrameInterval;
    return interval.timescale > 0 && interval.value > 0 ? static_cast<double>(interval.value) / interval.timescale : 1.0 / 60;
}

QCoro::Task<void> ScreenCaptureStream::run(CancellationToken token) {
    // Holds itself while it runs: the stream ends with its last tick, never in one.
    auto self = shared_from_this();
    while (running()) {
        co_await Clock::current().pause(std::chrono::nanoseconds(static_cast<int64_t>(frameInterval() * 1e9)), token);
        if (!running()) break;
        tick();
    }
}

void ScreenCaptureStream::tick() {
    const auto call = sim::SimulatedOperation::call("screenCaptureStreamFrame");
    if (call && sim::SimulatedOperation::failed(*call)) {
        return end(streamError(sim::SimulatedOperation::errorCode(*call, CaptureStreamError::systemStopped)));
    }
    const auto configuration = this->configuration();
    std::optional<sim::ScreenPicture> picture;
    if (call)
        picture =
            sim::ScreenPicture::of(*call->state, display_, configuration.width, configuration.height, configuration.showsCursor);
    // The display went away under the stream.
    if (!picture) return end(streamError(CaptureStreamError::systemStopped));
    const auto& clock = Clock::current();
    const uint64_t now = clock.uptimeNanoseconds();
    CaptureSample sample;
    sample.presentationTime = {static_cast<int64_t>(now), 1'000'000'000};
    const bool unchanged = lastPicture_ && lastPicture_->picture == *picture;
    const auto* display = call->state->display(display_);
    sample.attachments = CaptureFrameInfo::of(display->bounds, display->mode, configuration.width,
                                              unchanged ? CaptureSample::idle : CaptureSample::complete);
    if (!unchanged) sample.imageBuffer = picture->render();
    // Only a picture the consumer took counts as shown.
    if (deliverScreen(std::move(sample)) && !unchanged) {
        lastPicture_ = std::make_shared<const Picture>(Picture{std::move(*picture)});
    }
    deliverAudio(static_cast<double>(now) / 1e9);
}

void ScreenCaptureStream::end(const CaptureStreamError& error) {
    {
        std::lock_guard lock(lock_);
        if (!running_) return;
        running_ = false;
    }
    if (stopped_) stopped_(*this, error);
}

bool ScreenCaptureStream::awaitConsumer() {
    std::unique_lock lock(lock_);
    return consumed_.wait_for(lock, kConsumerWait, [&] { return !screenOutstanding_; });
}

bool ScreenCaptureStream::deliverScreen(CaptureSample sample) {
    std::optional<Output> output;
    {
        std::lock_guard lock(lock_);
        output = screen_;
    }
    if (!output || !awaitConsumer()) return false;
    {
        std::lock_guard lock(lock_);
        screenOutstanding_ = true;
    }
    std::weak_ptr<ScreenCaptureStream> weak = weak_from_this();
    output->queue->async([weak, handler = output->handler, sample = std::move(sample)] {
        auto self = weak.lock();
        if (!self) return;
        handler(*self, sample, CaptureOutputType::screen);
        std::lock_guard lock(self->lock_);
        self->screenOutstanding_ = false;
        self->consumed_.notify_all();
    });
    return true;
}

void ScreenCaptureStream::deliverAudio(double now) {
    std::optional<Output> output;
    CaptureStreamConfiguration configuration;
    {
        std::lock_guard lock(lock_);
        output = audio_;
        configuration = configuration_;
    }
    const double from = audioFrom_.value_or(now - frameInterval());
    audioFrom_ = now;
    if (!output || !configuration.capturesAudio || now <= from) return;
    const double rate = configuration.sampleRate;
    const auto frames = static_cast<int64_t>(std::min(now - from, kLongestAudioSeconds) * rate);
    if (frames <= 0) return;
    const auto mac = sim::SimulatedMac::open();
    const auto state = mac.readShared();
    const int32_t excluded = configuration.excludesCurrentProcessAudio ? static_cast<int32_t>(::getpid()) : 0;
    CaptureSample sample;
    sample.presentationTime = {static_cast<int64_t>(from * 1e9), 1'000'000'000};
    CaptureAudioBuffer audio;
    audio.sampleRate = rate;
    audio.formatFlags = CaptureAudioBuffer::floatFlag | CaptureAudioBuffer::nonInterleavedFlag;
    audio.bitsPerChannel = 32;
    audio.channelsPerFrame = 2;
    audio.frameCount = frames;
    const auto playbacks = sim::SoundPlayback::current(mac);
    for (const auto& plane : sim::CaptureSound::render(*state, playbacks, from, frames, rate, excluded)) {
        audio.buffers.push_back(bytesOf(plane));
    }
    sample.audio = std::move(audio);
    std::weak_ptr<ScreenCaptureStream> weak = weak_from_this();
    output->queue->async([weak, handler = output->handler, sample = std::move(sample)] {
        if (auto self = weak.lock()) handler(*self, sample, CaptureOutputType::audio);
    });
}

}  // namespace vantoro::platform
