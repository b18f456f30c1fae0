#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/tasks/MainTask.h"
#include "platform/tasks/SerialQueue.h"
#include "platform/screencapture/CaptureOutputType.h"
#include "platform/screencapture/CaptureSample.h"
#include "platform/screencapture/CaptureStreamConfiguration.h"
#include "platform/screencapture/CaptureStreamError.h"

namespace vantoro::platform {

// A screen-capture stream of one display, answered by the simulated Mac.
//
// While it runs, a main-thread task ticks once per minimum frame interval on
// the platform clock. Each tick draws the display from the machine (desktop,
// windows on screen, pointer) and hands the consumer a complete sample with
// a new NV12 picture, or an idle sample without pixels when the picture has
// not changed; presentation times are the uptime of the tick in
// nanoseconds. Audio samples carry the tones of the scene since the previous
// tick, 48 kHz planar float stereo. Screen samples are handed one at a time:
// a tick waits (up to one second) until the consumer returned from the
// previous one, as a consumer that keeps up would let it; a sample that
// cannot be handed over is dropped.
//
// Simulated operations: "screenCaptureStreamStart" (a "fail" rule's code,
// else -3802), "screenCaptureStreamStop" (else -3808),
// "screenCaptureStreamUpdate" (else -3802), and "screenCaptureStreamFrame",
// counted at every tick: a "fail" rule ends the stream with its code (else
// -3821) and reports it to the stop handler, as the system does when it
// stops a stream. Completions and the stop report run on the main thread.
class ScreenCaptureStream : public std::enable_shared_from_this<ScreenCaptureStream> {
public:
    using OutputHandler = std::function<void(ScreenCaptureStream& stream, const CaptureSample& sample, CaptureOutputType type)>;
    using StopHandler = std::function<void(ScreenCaptureStream& stream, const CaptureStreamError& error)>;
    using Completion = std::function<void(std::optional<CaptureStreamError> error)>;

    static std::shared_ptr<ScreenCaptureStream> create(uint32_t display, CaptureStreamConfiguration configuration,
                                                       StopHandler stopped);
    ~ScreenCaptureStream();
    ScreenCaptureStream(const ScreenCaptureStream&) = delete;
    ScreenCaptureStream& operator=(const ScreenCaptureStream&) = delete;

    // Before start; `queue` must outlive the stream's run.
    void addStreamOutput(CaptureOutputType type, OutputHandler handler, SerialQueue& queue);
    void startCapture(Completion completion);
    void stopCapture(Completion completion);
    // Takes effect from the next tick.
    void updateConfiguration(CaptureStreamConfiguration configuration, Completion completion);

    uint32_t display() const { return display_; }
    CaptureStreamConfiguration configuration() const;
    bool running() const;

private:
    struct Picture;
    struct Output {
        OutputHandler handler;
        SerialQueue* queue = nullptr;
    };

    ScreenCaptureStream(uint32_t display, CaptureStreamConfiguration configuration, StopHandler stopped);
    QCoro::Task<void> run(CancellationToken token);
    void tick();
    void end(const CaptureStreamError& error);
    bool deliverScreen(CaptureSample sample);
    void deliverAudio(double now);
    bool awaitConsumer();
    double frameInterval() const;

    const uint32_t display_;
    StopHandler stopped_;
    mutable std::mutex lock_;
    std::condition_variable consumed_;
    CaptureStreamConfiguration configuration_;
    std::optional<Output> screen_;
    std::optional<Output> audio_;
    bool running_ = false;
    bool screenOutstanding_ = false;
    // Main thread only.
    MainTask ticker_;
    std::shared_ptr<const Picture> lastPicture_;
    std::optional<double> audioFrom_;
};

}  // namespace vantoro::platform
