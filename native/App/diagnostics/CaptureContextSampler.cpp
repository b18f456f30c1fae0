#include "native/App/diagnostics/CaptureContextSampler.h"

#include <cmath>

#include "platform/tasks/Clock.h"

namespace vantoro {

CaptureContextSampler::CaptureContextSampler(CaptureDiagnosticRing& ring) : ring_(ring) {}

void CaptureContextSampler::reset() {
    std::lock_guard guard(lock_);
    ++serial_;
    token_.reset();
    sourceID_.reset();
    generation_.reset();
    lastTime_.reset();
}

CaptureContextSampler::Token CaptureContextSampler::bind(const void* source, int64_t generation) {
    std::lock_guard guard(lock_);
    ++serial_;
    token_ = Token{serial_};
    sourceID_ = source;
    generation_ = generation;
    lastTime_.reset();
    return *token_;
}

bool CaptureContextSampler::sampleAsync(Token token, const void* source, int64_t generation, double time, Read read,
                                        DidRead didRead) {
    {
        std::lock_guard guard(lock_);
        if (!ring_.collecting() || !bound(token, source, generation) || !std::isfinite(time) || busy_ ||
            (lastTime_ && time - *lastTime_ < minimumSpacing)) {
            return false;
        }
        lastTime_ = time;
        busy_ = token;
    }
    worker_.async([this, token, source, generation, read = std::move(read), didRead = std::move(didRead)] {
        const double started = platform::Clock::current().uptimeSeconds();
        const auto context = read();
        finish(token, source, generation, context);
        if (didRead) didRead(platform::Clock::current().uptimeSeconds() - started);
    });
    return true;
}

void CaptureContextSampler::finish(Token token, const void* source, int64_t generation,
                                   const std::optional<DiagnosticContext>& context) {
    std::lock_guard guard(lock_);
    if (bound(token, source, generation) && context && context->generation == generation) ring_.publish(*context, source);
    // Only the read that set it clears it, so an old read still holds off a new binding's.
    if (busy_ == token) busy_.reset();
}

bool CaptureContextSampler::bound(Token token, const void* source, int64_t generation) const {
    return token_ == token && sourceID_ == source && generation_ == generation;
}

}  // namespace vantoro
