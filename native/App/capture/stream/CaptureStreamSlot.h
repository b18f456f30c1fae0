#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "native/App/capture/stream/CaptureStream.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/ScreenCaptureStream.h"
#include "platform/tasks/Mutex.h"
#include "platform/tasks/ThreadAnnotations.h"

namespace vantoro {

// Where the capture keeps its stream, as the main thread and the sample
// queues both read it, behind its own lock: the latest stream's owner
// (`CaptureStream`), whether that stream still runs, and the recorder every
// stream's screen frames are offered to. An emptied stream's owner stays for
// the stop that drains it, until that stop forgets it or the next stream
// replaces it. Any thread.
class CaptureStreamSlot {
public:
    using Stream = CaptureStream::Stream;
    using TerminalState = CaptureStream::TerminalState;
    using Binding = CaptureStream::Binding;
    using Configuration = CaptureStream::Configuration;

    std::shared_ptr<Stream> current() const;
    // The running stream's owner; nothing once the stream was emptied.
    std::shared_ptr<CaptureStream> running() const;
    // Installing a stream makes its owner, bound to `generation`, in place of
    // the last one; emptying it leaves that owner for the stop.
    void install(std::shared_ptr<Stream> stream, int64_t generation, std::optional<Configuration> configuration);
    void empty();
    // The owner of the stream the next stop must stop: the running one, else
    // the one a stop could not prove stopped; nothing when neither is left.
    std::shared_ptr<CaptureStream> awaitingStop() const;
    // The stream a stop could not prove stopped, kept for the next stop.
    std::shared_ptr<Stream> keptForStop() const;
    bool isCurrent(const Stream* stream) const;
    // The current stream's binding while `stream` is the one bound.
    std::optional<Binding> binding(const Stream& stream) const;
    bool proven(const Binding& binding) const;
    // The stop is done with `stream`: its record is forgotten, and its owner
    // let go once no stream runs.
    void clearBinding(const Stream& stream);
    bool acceptsOutput(const Stream& stream) const;
    // The start's completion of `stream` arrived, with the error it carried.
    void noteStartCompleted(const Stream& stream, const std::optional<platform::CaptureStreamError>& error);
    // `stream` stopped with `error`: its binding while it was the bound one,
    // made terminal when the system stopped it.
    std::optional<Binding> noteStop(const Stream& stream, const platform::CaptureStreamError& error);
    // The system stopped the stream that is still current.
    bool systemStoppedCurrent() const;
    // The latest stream's terminal record and drain, as a test reads them.
    TerminalState terminalStateForTesting() const;
    std::optional<int64_t> drainGenerationForTesting() const;
    // The stop of `stopGeneration` drains the queues of `binding`'s stream;
    // false when that stream is not proven ended.
    bool beginDrain(const Binding& binding, int64_t stopGeneration);
    // No stream runs, the drain is still that stop's and the stream still proven ended.
    bool drainValid(const Binding& binding, int64_t stopGeneration) const;

    void setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe);
    std::shared_ptr<MatchedCaptureProbe> matchedProbe() const;

private:
    enum class Running { no, yes };

    // The latest stream still runs (it was not emptied).
    bool runs() const REQUIRES(lock_) { return running_ == Running::yes; }

    // Taken before the stream's own lock when both are held.
    mutable platform::Mutex lock_;
    std::shared_ptr<CaptureStream> latest_ GUARDED_BY(lock_);
    Running running_ GUARDED_BY(lock_) = Running::no;
    std::shared_ptr<MatchedCaptureProbe> matchedProbe_ GUARDED_BY(lock_);
};

}  // namespace vantoro
