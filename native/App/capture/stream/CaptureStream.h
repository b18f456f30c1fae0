#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "native/App/capture/stream/CaptureRateUpdates.h"
#include "native/App/capture/stream/CaptureSleepAssertion.h"
#include "native/App/capture/stream/CaptureStreamMonitors.h"
#include "native/App/capture/stream/CaptureTerminalStreamState.h"
#include "platform/screencapture/CaptureStreamConfiguration.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/ScreenCaptureStream.h"
#include "platform/tasks/Mutex.h"
#include "platform/tasks/ThreadAnnotations.h"

namespace vantoro {

// One stream of a capture, made when the stream start installs it and let go
// by the stop that proves it stopped or drained (or by the next stream): the
// stream itself, the configuration its frame-interval updates change, the
// frame-rate changes queued for it, the idle-sleep assertion and the monitors
// it runs with, whether a stop left it unproven, its terminal record and the
// generation of the stop that drains its queues. The terminal record and the
// drain are read by the sample queues too and kept behind the stream's own
// lock; the rest belongs to the main thread.
class CaptureStream {
public:
    using Stream = platform::ScreenCaptureStream;
    using TerminalState = CaptureTerminalStreamState<const Stream*>;
    using Binding = TerminalState::Binding;
    using Configuration = platform::CaptureStreamConfiguration;

    // Binds `stream` to the capture `generation`, with nothing terminal yet.
    CaptureStream(std::shared_ptr<Stream> stream, int64_t generation, std::optional<Configuration> configuration);
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    const std::shared_ptr<Stream>& stream() const { return stream_; }

    // Main thread.
    const std::optional<Configuration>& configuration() const { return configuration_; }
    void askFrameRate(int64_t rate) { rateUpdates_.ask(rate); }
    // The configuration carrying the next frame rate asked for, now the one
    // being sent; nothing while another is being sent or none waits. A change
    // asked for while the stream has no configuration is dropped.
    std::optional<Configuration> nextRateUpdate();
    // The stream answered the change being sent.
    void rateUpdateAnswered() { rateUpdates_.answered(); }
    CaptureSleepAssertion& sleepAssertion() { return sleepAssertion_; }
    const CaptureSleepAssertion& sleepAssertion() const { return sleepAssertion_; }
    CaptureStreamMonitors& monitors() { return monitors_; }
    const CaptureStreamMonitors& monitors() const { return monitors_; }
    // A stop could not prove this stream stopped or drained: the next stop
    // takes it again, and only a stop that proves it lets its owner go.
    void keepForNextStop() { nextStop_ = NextStop::takesItAgain; }
    bool keptForNextStop() const { return nextStop_ == NextStop::takesItAgain; }

    // Any thread.
    // This stream's binding while `stream` is the one bound.
    std::optional<Binding> binding(const Stream& stream) const;
    bool proven(const Binding& binding) const;
    // `stream` was stopped or drained: its record is forgotten (the start's
    // completion stays), and so is the drain's generation in any case.
    void clear(const Stream& stream);
    bool bound() const;
    bool isTerminal(const Stream& stream) const;
    // The start's completion of `stream` arrived, with the error it carried:
    // a stream the system stopped or could not start has ended.
    void noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error);
    // `stream` stopped with `error`: its binding while it was the bound one,
    // made terminal when the system stopped it.
    std::optional<Binding> noteStop(const Stream& stream, const platform::CaptureStreamError& error);
    // The system stopped this stream under its present binding.
    bool systemStopped() const;
    TerminalState terminalState() const;
    std::optional<int64_t> drainGeneration() const;
    // The stop of `stopGeneration` drains the queues of `binding`'s stream;
    // false when that stream is not proven ended.
    bool beginDrain(const Binding& binding, int64_t stopGeneration);
    // The drain is still that stop's and the stream still proven ended.
    bool drainValid(const Binding& binding, int64_t stopGeneration) const;

private:
    enum class NextStop { none, takesItAgain };

    // The binding of `stream` while it is the one bound.
    std::optional<Binding> bindingOf(const Stream& stream) const REQUIRES(lock_);

    const std::shared_ptr<Stream> stream_;
    std::optional<Configuration> configuration_;
    CaptureRateUpdates rateUpdates_;
    CaptureSleepAssertion sleepAssertion_;
    CaptureStreamMonitors monitors_;
    NextStop nextStop_ = NextStop::none;

    mutable platform::Mutex lock_;
    TerminalState terminal_ GUARDED_BY(lock_);
    std::optional<int64_t> drainGeneration_ GUARDED_BY(lock_);
};

}  // namespace vantoro
