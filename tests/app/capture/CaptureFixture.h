#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/App/capture/CaptureController.h"
#include "platform/screencapture/CaptureSample.h"
#include "platform/screencapture/ScreenCaptureStream.h"
#include "tests/app/transport/TransportFixture.h"

namespace vantoro::testing {

// A capture controller beside a transport whose helper is the helper double,
// with what the controller reported through `activeFailure` collected. The
// fixture plays the part of the capture start where a test needs a stream.
class CaptureTest : public TransportTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CaptureController& capture() { return *capture_; }
    // The controller's sample queues.
    platform::SerialQueue& videoQueue() { return capture_->sampleQueueForTesting(platform::CaptureOutputType::screen); }
    platform::SerialQueue& audioQueue() { return capture_->sampleQueueForTesting(platform::CaptureOutputType::audio); }

    // A stream of the main display, bound to a raised generation, with both
    // outputs on the controller's queues; started when `start` is set.
    std::shared_ptr<platform::ScreenCaptureStream> openStream(const platform::CaptureStreamConfiguration& configuration,
                                                              bool start);
    // Installs `stream` without a configuration under the present generation,
    // as the stream start installs its stream.
    void installStream(std::shared_ptr<platform::ScreenCaptureStream> stream);
    // Lets `seconds` of virtual time pass while the event loop runs, a frame
    // at a time. After each frame the sample queues, the encoder and the
    // transport's writes finish what they hold before time moves on, as they
    // would long before a real frame's time passed: virtual time alone runs
    // as fast as the event loop turns, and on a slow machine the transport
    // would drop audio while media records waited for those threads, or a
    // video record would age past its limit.
    // Ends at the first of those waits that fails.
    void runFor(double seconds);
    // Hands `sample` to the controller on the video queue and waits for it.
    void deliver(platform::ScreenCaptureStream& stream, const platform::CaptureSample& sample);
    // Waits until the encoder has completed every frame it took.
    void awaitEncoder();
    // Waits until every sample handed to the queues so far has been through
    // the encoders and the transport has written what they made.
    void awaitMediaWritten();
    // Starts the terminal drain and, unless a test holds them, lets the sample
    // queues run their blocks before the event loop (and with it the virtual
    // clock) moves on, as they would long before a real second passed. The
    // drain's error text, empty when it succeeded.
    enum class Queues { run, held };
    std::string drainStream(CaptureController::Binding binding, int64_t stopGeneration, Queues queues = Queues::run);
    // The pipeline counter of `event` ("stale"), 0 when never noted.
    int64_t evidence(const std::string& event);

    // A screen sample of `status` at `behind` seconds before the host clock,
    // with a small picture of `shade` unless it is idle.
    platform::CaptureSample screenSample(int64_t status, double behind, uint8_t shade = 100);

    std::vector<std::string> failures;
    std::optional<std::string> startError;

private:
    std::unique_ptr<CaptureController> capture_;
};

// The H.264 access units and Opus packets the helper double read in launch
// `launch`, parsed from every byte it took in.
struct HelperRecords {
    std::vector<std::vector<uint8_t>> video;
    std::vector<int64_t> videoTimes;
    std::vector<std::vector<uint8_t>> audio;
};
HelperRecords helperRecords(const HelperDouble& helper, int launch);

}  // namespace vantoro::testing
