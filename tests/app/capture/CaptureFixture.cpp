#include "tests/app/capture/CaptureFixture.h"

#include <algorithm>
#include <chrono>

#include "native/App/pairing/MacError.h"
#include "platform/sim/ScreenPicture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

void CaptureTest::SetUp() {
    TransportTest::SetUp();
    simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
    capture_ = std::make_unique<CaptureController>();
    capture_->pipelineEvidence().reset(true);
    capture_->callbacks.activeFailure = [this](const std::string& text) { failures.push_back(text); };
}

void CaptureTest::TearDown() {
    if (auto stream = capture_->streamSlotForTesting().current(); stream && stream->running()) stream->stopCapture({});
    settle();
    capture_.reset();
    TransportTest::TearDown();
}

std::shared_ptr<platform::ScreenCaptureStream> CaptureTest::openStream(const platform::CaptureStreamConfiguration& configuration,
                                                                       bool start) {
    auto& controller = capture();
    const int64_t generation = ++controller.generationForTesting();
    auto stream = platform::ScreenCaptureStream::create(
        1, configuration, [&controller](platform::ScreenCaptureStream& stopped, const platform::CaptureStreamError& error) {
            controller.streamDidStopForTesting(stopped, error);
        });
    const auto output = [&controller](platform::ScreenCaptureStream& from, const platform::CaptureSample& sample,
                                      platform::CaptureOutputType type) {
        controller.streamDidOutputForTesting(from, sample, type);
    };
    stream->addStreamOutput(platform::CaptureOutputType::screen, output, videoQueue());
    stream->addStreamOutput(platform::CaptureOutputType::audio, output, audioQueue());
    controller.streamSlotForTesting().install(stream, generation, configuration);
    if (start) {
        std::weak_ptr<platform::ScreenCaptureStream> weak = stream;
        stream->startCapture([this, weak](std::optional<platform::CaptureStreamError> error) {
            if (error) startError = error->description();
            if (auto started = weak.lock()) capture().streamSlotForTesting().noteStartCompleted(*started, error);
        });
    }
    return stream;
}

int64_t CaptureTest::evidence(const std::string& event) {
    const auto values = capture().pipelineEvidence().values();
    const auto found = values.find("pipeline_" + event);
    return found == values.end() ? 0 : found->second;
}

void CaptureTest::installStream(std::shared_ptr<platform::ScreenCaptureStream> stream) {
    capture().streamSlotForTesting().install(std::move(stream), capture().generationForTesting(), std::nullopt);
}

void CaptureTest::runFor(double seconds) {
    constexpr std::chrono::nanoseconds frame{1'000'000'000 / 60};
    for (auto left = std::chrono::nanoseconds(static_cast<int64_t>(seconds * 1e9)); left.count() > 0; left -= frame) {
        runTask(clock().pause(std::min(frame, left)));
        // A wait that failed stays failed: each further frame would wait out its limit too.
        ASSERT_NO_FATAL_FAILURE(awaitMediaWritten());
    }
}

void CaptureTest::deliver(platform::ScreenCaptureStream& stream, const platform::CaptureSample& sample) {
    videoQueue().async([&] { capture().streamDidOutputForTesting(stream, sample, platform::CaptureOutputType::screen); });
    videoQueue().drain();
}

std::string CaptureTest::drainStream(CaptureController::Binding binding, int64_t stopGeneration, Queues queues) {
    std::exception_ptr error;
    auto task = detail::capture(capture().drainTerminalStreamForTesting(binding, stopGeneration), &error);
    if (queues == Queues::run) {
        videoQueue().drain();
        audioQueue().drain();
    }
    QCoro::waitFor(std::move(task));
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const MacError& failure) {
        return failure.text();
    }
}

void CaptureTest::awaitEncoder() {
    ASSERT_TRUE(waitOutsideEventLoop([&] { return capture().encoder().inFlight() == 0; }));
}

// The audio is encoded on its sample queue, the video on the encoder's own
// thread, whose output hands each access unit to the transport before the
// frame leaves the flight.
void CaptureTest::awaitMediaWritten() {
    videoQueue().drain();
    audioQueue().drain();
    awaitEncoder();
    transport().waitUntilWritten();
}

platform::CaptureSample CaptureTest::screenSample(int64_t status, double behind, uint8_t shade) {
    platform::CaptureSample sample;
    const double pts = clock().uptimeSeconds() - behind;
    sample.presentationTime = {static_cast<int64_t>(pts * 1e9), 1'000'000'000};
    sample.attachments = nlohmann::json{{platform::CaptureSample::statusKey, status}};
    if (status == platform::CaptureSample::complete) {
        sim::ScreenPicture picture{64, 64, {{0, 0, 64, 64, {shade, shade, shade}}}};
        sample.imageBuffer = picture.render();
    }
    return sample;
}

HelperRecords helperRecords(const HelperDouble& helper, int launch) {
    const auto bytes = helper.input(launch);
    HelperRecords records;
    size_t at = bytes.size();
    // The configuration line comes first.
    for (size_t index = 0; index < bytes.size(); ++index) {
        if (bytes[index] == '\n') {
            at = index + 1;
            break;
        }
    }
    while (at + 13 <= bytes.size()) {
        const uint8_t kind = bytes[at];
        uint32_t length = 0;
        for (int index = 1; index <= 4; ++index) length = (length << 8) | bytes[at + index];
        uint64_t pts = 0;
        for (int index = 5; index <= 12; ++index) pts = (pts << 8) | bytes[at + index];
        if (at + 13 + length > bytes.size()) break;
        std::vector<uint8_t> payload(bytes.begin() + static_cast<std::ptrdiff_t>(at + 13),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 13 + length));
        if (kind == 1) {
            records.video.push_back(std::move(payload));
            records.videoTimes.push_back(static_cast<int64_t>(pts));
        } else if (kind == 2) {
            records.audio.push_back(std::move(payload));
        }
        at += 13 + length;
    }
    return records;
}

}  // namespace vantoro::testing
