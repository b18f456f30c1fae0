#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "native/App/diagnostics/CaptureDiagnosticRing.h"
#include "native/App/diagnostics/DiagnosticContext.h"
#include "platform/tasks/SerialQueue.h"

namespace vantoro {

// Takes the slow half of a capture context sample (window geometry) on its
// own queue, so neither the main thread nor the video queue waits for it.
// At most one read is in flight, at most one sample a second per binding,
// and a read started for an earlier stream, generation or binding never
// publishes. Lock order: this sampler's lock, then the ring's.
class CaptureContextSampler {
public:
    // One binding of the sampler to a stream and a generation.
    struct Token {
        uint64_t serial = 0;
        bool operator==(const Token&) const = default;
    };
    using Read = std::function<std::optional<DiagnosticContext>()>;
    // Called on the sampler's queue with each read's duration in seconds.
    using DidRead = std::function<void(double seconds)>;

    static constexpr double minimumSpacing = 1.0;
    static constexpr const char* queueLabel = "com.vantoro.capture-context";

    explicit CaptureContextSampler(CaptureDiagnosticRing& ring);

    // Invalidates the current binding; a read in flight finishes but cannot publish.
    void reset();
    Token bind(const void* source, int64_t generation);
    // Starts `read` on the sampler's queue when the ring collects, the
    // binding is current, no read is in flight and the last accepted sample
    // of the binding is at least a second before `time`; true when started.
    bool sampleAsync(Token token, const void* source, int64_t generation, double time, Read read, DidRead didRead = {});
    // Blocks until every read handed over has finished (for an orderly end).
    void drain() { worker_.drain(); }

private:
    void finish(Token token, const void* source, int64_t generation, const std::optional<DiagnosticContext>& context);
    bool bound(Token token, const void* source, int64_t generation) const;

    std::mutex lock_;
    CaptureDiagnosticRing& ring_;
    uint64_t serial_ = 0;
    std::optional<Token> token_;
    std::optional<const void*> sourceID_;
    std::optional<int64_t> generation_;
    std::optional<double> lastTime_;
    std::optional<Token> busy_;
    // Last: destroyed first, so a read in flight ends while the rest exists.
    platform::SerialQueue worker_{queueLabel};
};

}  // namespace vantoro
