#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "native/App/capture/stream/CaptureTerminalStreamState.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/ScreenCaptureStream.h"

namespace vantoro {

// The running stream as the main thread and the sample queues both read it,
// behind its own lock: the stream itself, its terminal record, the
// generation of the stop that drains it, and the recorder its screen frames
// are offered to. Any thread.
class CaptureStreamSlot {
public:
    using Stream = platform::ScreenCaptureStream;
    using TerminalState = CaptureTerminalStreamState<const Stream*>;
    using Binding = TerminalState::Binding;

    std::shared_ptr<Stream> current() const;
    // Installing a stream binds it to `generation` and forgets every terminal
    // record; emptying it leaves them.
    void install(std::shared_ptr<Stream> stream, int64_t generation);
    void empty();
    // The running stream, else `fallback`.
    std::shared_ptr<Stream> currentOr(std::shared_ptr<Stream> fallback) const;
    bool isCurrent(const Stream* stream) const;
    // The current stream's binding while `stream` is the one bound.
    std::optional<Binding> binding(const Stream& stream) const;
    bool proven(const Binding& binding) const;
    void clearBinding(const Stream& stream);
    bool acceptsOutput(const Stream& stream) const;
    void noteStartCompleted(const Stream& stream, bool streamEnded);
    // `stream` stopped with `error`: its binding while it was the bound one,
    // made terminal when the system stopped it.
    std::optional<Binding> noteStop(const Stream& stream, const platform::CaptureStreamError& error);
    // The system stopped the stream that is still current.
    bool systemStoppedCurrent() const;
    TerminalState terminalState() const;
    std::optional<int64_t> drainGeneration() const;
    // The stop of `stopGeneration` drains the queues of `binding`'s stream;
    // false when that stream is not proven ended.
    bool beginDrain(const Binding& binding, int64_t stopGeneration);
    // No stream runs, the drain is still that stop's and the stream still proven ended.
    bool drainValid(const Binding& binding, int64_t stopGeneration) const;

    void setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe);
    std::shared_ptr<MatchedCaptureProbe> matchedProbe() const;

private:
    mutable std::mutex lock_;
    std::shared_ptr<Stream> current_;
    std::shared_ptr<MatchedCaptureProbe> matchedProbe_;
    TerminalState terminal_;
    std::optional<int64_t> drainGeneration_;
};

}  // namespace vantoro
